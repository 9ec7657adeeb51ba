/*
 * Makes one transfer attempt at a time with libcurl, called through the functions that
 * LoadCurlLibrary supplies. The constructor sets session_ only when the library, its global state
 * and an easy handle are all there, and Fetch checks that before it calls TryOnce. TryOnce sets
 * the options, runs the transfer and sorts its outcome into the flags by which Fetch retries or
 * gives up. Meanwhile libcurl calls WriteBody and OnProgress, which reach the attempt through a
 * TransferState on TryOnce's stack.
 */
#include <algorithm>
#include <utility>

#include "update/curl_library.hpp"
#include "update/download.hpp"

namespace zorvik {
namespace {

struct TransferState {
  std::string* body = nullptr;
  const TransferHooks* hooks = nullptr;
  std::uint64_t max_bytes = 0;
  // Tells WriteBody's own stop from other write failures, which libcurl reports with the same
  // code.
  bool too_large = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<TransferState*>(user);
  const std::size_t bytes = size * count;
  // Catches a body whose size was not announced, which CURLOPT_MAXFILESIZE_LARGE cannot refuse
  // beforehand. Exactly max_bytes still passes.
  if (state.body->size() + bytes > state.max_bytes) {
    state.too_large = true;
    return 0;  // a short count ends the transfer
  }
  state.body->append(data, bytes);
  return bytes;
}

// A nonzero return makes easy_perform end with CURLE_ABORTED_BY_CALLBACK, which TryOnce reports as
// "interrupted". libcurl also calls this while no data arrives, so a stalled transfer can be
// cancelled too.
int OnProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  const auto& state = *static_cast<TransferState*>(user);
  if (state.hooks->cancelled && state.hooks->cancelled()) {
    return 1;
  }
  if (state.hooks->progress && received > 0) {
    state.hooks->progress(static_cast<std::uint64_t>(received),
                          static_cast<std::uint64_t>(std::max<curl_off_t>(total, 0)));
  }
  return 0;
}

// Whether a failed transfer may succeed when tried again. A name that does not resolve is taken
// as final, so that a machine without internet access learns it at once.
bool MayPass(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    // A failed handshake may pass; a certificate that does not verify has a code of its own and
    // falls to the default.
    case CURLE_SSL_CONNECT_ERROR:
      return true;
    default:
      return false;
  }
}

// A name that did not resolve, or a connection that was refused or never made: no server was
// reached at all.
bool Unreachable(const CurlLibrary& library, CURLcode code, CURL* curl) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return true;
    case CURLE_OPERATION_TIMEDOUT: {
      // The time-out code does not say how far the transfer came. The connect time stays 0 until a
      // connection is made, so 0 means that no server was reached; if it cannot be read, the
      // server counts as reached.
      curl_off_t connected = 0;
      return library.easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected) == CURLE_OK &&
             connected == 0;
    }
    default:
      return false;
  }
}

}  // namespace

// libcurl's calls, its global state and one easy handle, whose connections the fetches reuse.
struct Downloader::Session {
  explicit Session(CurlLibrary loaded) : library(std::move(loaded)) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // The handle must go before the global state it depends on, and both while `library`, destroyed
  // after this body, still holds the functions.
  ~Session() {
    if (curl != nullptr) {
      library.easy_cleanup(curl);
    }
    if (started) {
      library.global_cleanup();
    }
  }
  CurlLibrary library;
  bool started = false;
  CURL* curl = nullptr;
};

std::string_view Downloader::LibraryName() { return "libcurl"; }

Downloader::Downloader(TransferSettings settings) : settings_(settings) {
  auto library = LoadCurlLibrary();
  if (!library) {
    start_failure_ = library.error();
    return;
  }
  auto session = std::make_unique<Session>(std::move(*library));
  session->started = session->library.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (session->started) {
    session->curl = session->library.easy_init();
  }
  // Without a handle the local session is destroyed here, which undoes a global_init that
  // succeeded. start_failure_ then stays empty, and Fetch's message names the library alone.
  if (session->curl != nullptr) {
    session_ = std::move(session);
  }
}

Downloader::~Downloader() = default;

Downloader::Attempt Downloader::TryOnce(const std::string& url, const TransferHooks& hooks,
                                        std::chrono::milliseconds time_left, std::string& body) {
  const CurlLibrary& library = session_->library;
  CURL* curl = session_->curl;
  // Each attempt fetches from the start, so bytes left by a failed one must go.
  body.clear();
  TransferState state{&body, &hooks, settings_.max_bytes};
  char error_text[CURL_ERROR_SIZE] = "";
  // Options stay on the handle between calls, so those that point to this call's locals must be
  // set anew every time.
  library.easy_setopt(curl, CURLOPT_URL, url.c_str());
  library.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  library.easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  library.easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  library.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  library.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  library.easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
  // Turns a status of 400 or above into CURLE_HTTP_RETURNED_ERROR, which keeps an error page out
  // of the body.
  library.easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  library.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  library.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  library.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps,file");
  // Leaves out file, so that a server's redirect cannot lead to a local file.
  library.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp,ftps");
  library.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  library.easy_setopt(curl, CURLOPT_USERAGENT, "zorvik-update");
  // Keeps libcurl from using signals for time-outs, which do not go well with several threads.
  library.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  library.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                      static_cast<long>(settings_.connect_timeout.count()));
  // To libcurl 0 means no limit, so time that has run out becomes 1 ms. The low-speed options
  // below are kept at 1 or more because 0 would turn that check off.
  library.easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                      static_cast<long>(std::max<std::int64_t>(time_left.count(), 1)));
  library.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, std::max(settings_.low_speed_bytes, 1L));
  library.easy_setopt(
      curl, CURLOPT_LOW_SPEED_TIME,
      static_cast<long>(std::max<std::int64_t>(settings_.low_speed_time.count(), 1)));
  library.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                      static_cast<curl_off_t>(settings_.max_bytes));

  const CURLcode code = library.easy_perform(curl);
  // The handle outlives error_text, so it must not keep a pointer to it.
  library.easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (code == CURLE_OK) {
    return {true, false, false, {}};
  }
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    library.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Server errors, a request time-out (408) and too many requests (429) may pass: 503 is tried
    // again, 404 is final.
    const bool may_pass = status >= 500 || status == 408 || status == 429;
    return {false, may_pass, false, "the server answered HTTP " + std::to_string(status)};
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    return {false, false, false, "interrupted"};
  }
  // Covers both an announced size over the limit and WriteBody's stop. The shift gives whole MiB,
  // so the default of 1 << 30 reads as 1024.
  if (state.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return {false, false, false,
            "larger than " + std::to_string(settings_.max_bytes >> 20) + " MiB, not statistics"};
  }
  // Prefers the detail libcurl wrote for this transfer; the buffer can stay empty, and then the
  // code's general text serves.
  return {false, MayPass(code), Unreachable(library, code, curl),
          error_text[0] != '\0' ? error_text : library.easy_strerror(code)};
}

}  // namespace zorvik
