#include "update/download.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <thread>

namespace zorvik {
namespace {

struct TransferState {
  std::string* body = nullptr;
  const TransferHooks* hooks = nullptr;
  std::uint64_t max_bytes = 0;
  bool too_large = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<TransferState*>(user);
  const std::size_t bytes = size * count;
  if (state.body->size() + bytes > state.max_bytes) {
    state.too_large = true;
    return 0;  // a short count ends the transfer
  }
  state.body->append(data, bytes);
  return bytes;
}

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
    case CURLE_SSL_CONNECT_ERROR:
      return true;
    default:
      return false;
  }
}

// A name that did not resolve, or a connection that was refused or never made: no server was
// reached at all.
bool Unreachable(CURLcode code, CURL* curl) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return true;
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t connected = 0;
      return curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected) == CURLE_OK &&
             connected == 0;
    }
    default:
      return false;
  }
}

std::string Seconds(std::chrono::milliseconds time) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Sleeps for `delay`, waking early when the update is cancelled.
void Pause(std::chrono::milliseconds delay, const TransferHooks& hooks) {
  const auto until = std::chrono::steady_clock::now() + delay;
  while (std::chrono::steady_clock::now() < until) {
    if (hooks.cancelled && hooks.cancelled()) {
      return;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(50), until - std::chrono::steady_clock::now()));
  }
}

}  // namespace

Downloader::Downloader(TransferSettings settings) : settings_(settings) {
  global_ready_ = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (global_ready_) {
    curl_ = curl_easy_init();
  }
}

Downloader::~Downloader() {
  if (curl_ != nullptr) {
    curl_easy_cleanup(static_cast<CURL*>(curl_));
  }
  if (global_ready_) {
    curl_global_cleanup();
  }
}

Downloader::Attempt Downloader::TryOnce(const std::string& url, const TransferHooks& hooks,
                                        std::chrono::milliseconds time_left, std::string& body) {
  CURL* curl = static_cast<CURL*>(curl_);
  body.clear();
  TransferState state{&body, &hooks, settings_.max_bytes};
  char error_text[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps,file");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp,ftps");
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "zorvik-update");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings_.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::max<std::int64_t>(time_left.count(), 1)));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, std::max(settings_.low_speed_bytes, 1L));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max<std::int64_t>(settings_.low_speed_time.count(), 1)));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.max_bytes));

  const CURLcode code = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (code == CURLE_OK) {
    return {true, false, false, {}};
  }
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const bool may_pass = status >= 500 || status == 408 || status == 429;
    return {false, may_pass, false, "the server answered HTTP " + std::to_string(status)};
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    return {false, false, false, "interrupted"};
  }
  if (state.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return {false, false, false,
            "larger than " + std::to_string(settings_.max_bytes >> 20) + " MiB, not statistics"};
  }
  return {false, MayPass(code), Unreachable(code, curl),
          error_text[0] != '\0' ? error_text : curl_easy_strerror(code)};
}

Expected<std::string, UpdateFailure> Downloader::Fetch(const std::string& url,
                                                       const TransferHooks& hooks) {
  if (curl_ == nullptr) {
    return Unexpected(UpdateFailure{.reason = "libcurl could not be started"});
  }
  std::string body;
  auto delay = settings_.first_retry_delay;
  const int attempts = std::max(settings_.attempts, 1);
  const auto deadline = std::chrono::steady_clock::now() + settings_.transfer_timeout;
  const auto time_left = [deadline] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
  };
  for (int attempt = 1;; ++attempt) {
    Attempt result = TryOnce(url, hooks, time_left(), body);
    if (result.ok) {
      return body;
    }
    const bool out_of_time = time_left().count() <= 0;
    if (out_of_time && !result.unreachable) {
      result.reason = "not complete within the time allowed, " +
                      Seconds(settings_.transfer_timeout) + " (" + result.reason + ")";
    }
    if (!result.may_pass || out_of_time || attempt == attempts ||
        (hooks.cancelled && hooks.cancelled())) {
      if (attempt > 1) {
        result.reason += " (after " + std::to_string(attempt) + " attempts)";
      }
      return Unexpected(UpdateFailure{.reason = result.reason, .unreachable = result.unreachable});
    }
    Pause(std::min(delay, time_left()), hooks);
    delay *= 2;
  }
}

}  // namespace zorvik
