#include <windows.h>
// After windows.h, which it needs.
#include <winhttp.h>

#include <algorithm>

#include "update/download.hpp"
#include "update/transfer_watch.hpp"
#include "update/windows_text.hpp"

namespace zorvik {
namespace {

// A WinHTTP handle, closed when it goes unless Release handed it on.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_ != nullptr) {
      WinHttpCloseHandle(handle_);
    }
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  [[nodiscard]] HINTERNET get() const { return handle_; }
  HINTERNET Release() { return std::exchange(handle_, nullptr); }

 private:
  HINTERNET handle_;
};

// Wine's WinHTTP hands on some Winsock codes where Windows gives its own; these are taken as
// the WinHTTP codes Windows gives.
DWORD AsWinHttpError(DWORD error) {
  switch (error) {
    case WSAETIMEDOUT:
      return ERROR_WINHTTP_TIMEOUT;
    case WSAECONNREFUSED:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
      return ERROR_WINHTTP_CANNOT_CONNECT;
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return ERROR_WINHTTP_CONNECTION_ERROR;
    default:
      return error;
  }
}

// A name that did not resolve, or a server that could not be connected to: none was reached.
bool Unreachable(DWORD error) {
  return error == ERROR_WINHTTP_NAME_NOT_RESOLVED || error == ERROR_WINHTTP_CANNOT_CONNECT;
}

// Whether a failed transfer may succeed when tried again. As with libcurl, a name that does not
// resolve is final; so is a failed secure connection, since WinHTTP reports an untrusted
// certificate, which no retry mends, the same way.
bool MayPass(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return true;
    default:
      return false;
  }
}

// WinHTTP's own words for its errors are in the system's language; these are the ones a
// transfer meets, in the words the program uses everywhere.
std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the server's name could not be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "could not connect to the server";
    case ERROR_WINHTTP_TIMEOUT:
      return "the server did not answer in time";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "the connection was reset or closed";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "the server's answer is not HTTP";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "the server's certificate or the secure connection failed";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return "only http and https URLs can be fetched on Windows";
    case ERROR_WINHTTP_INVALID_URL:
      return "not a valid URL";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return "redirected to a URL that cannot be followed";
    default:
      return "WinHTTP error " + std::to_string(error);
  }
}

std::string Seconds(std::chrono::seconds time) {
  return std::to_string(time.count()) + (time.count() == 1 ? " second" : " seconds");
}

// The proxy that Internet Options name, for a system where WinHTTP cannot find it itself.
void UseInternetOptionsProxy(HINTERNET request) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (WinHttpGetIEProxyConfigForCurrentUser(&config) == 0) {
    return;
  }
  if (config.lpszProxy != nullptr) {
    WINHTTP_PROXY_INFO proxy{};
    proxy.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    proxy.lpszProxy = config.lpszProxy;
    proxy.lpszProxyBypass = config.lpszProxyBypass;
    WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &proxy, sizeof proxy);
  }
  for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass}) {
    if (text != nullptr) {
      GlobalFree(text);
    }
  }
}

}  // namespace

// One WinHTTP session; its connections to a server are kept for the next request to it.
struct Downloader::Session {
  Session(HINTERNET handle, bool automatic) : internet(handle), automatic_proxy(automatic) {}
  InternetHandle internet;
  bool automatic_proxy;  // the system finds the proxy; otherwise Internet Options do
};

std::string_view Downloader::LibraryName() { return "WinHTTP"; }

Downloader::Downloader(TransferSettings settings) : settings_(settings) {
  // Windows 8.1 and later find the proxy as the rest of the system does; older ones refuse
  // the access type, and take the proxy from Internet Options for each request.
  const auto open = [](DWORD access) {
    return WinHttpOpen(L"zorvik-update", access, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  };
  if (HINTERNET internet = open(WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY)) {
    session_ = std::make_unique<Session>(internet, true);
  } else if (HINTERNET fallback = open(WINHTTP_ACCESS_TYPE_DEFAULT_PROXY)) {
    session_ = std::make_unique<Session>(fallback, false);
  }
}

Downloader::~Downloader() = default;

Downloader::Attempt Downloader::TryOnce(const std::string& url, const TransferHooks& hooks,
                                        std::chrono::milliseconds time_left, std::string& body) {
  body.clear();
  const auto failed = [](DWORD error) {
    error = AsWinHttpError(error);
    return Attempt{false, MayPass(error), Unreachable(error), ErrorText(error)};
  };
  std::wstring wide_url = Utf8ToWide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts) == 0) {
    return failed(GetLastError());
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return failed(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);

  const InternetHandle connection(
      WinHttpConnect(session_->internet.get(), host.c_str(), parts.nPort, 0));
  if (connection.get() == nullptr) {
    return failed(GetLastError());
  }
  InternetHandle request(
      WinHttpOpenRequest(connection.get(), L"GET", path.empty() ? L"/" : path.c_str(), nullptr,
                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                         parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (request.get() == nullptr) {
    return failed(GetLastError());
  }
  if (!session_->automatic_proxy) {
    UseInternetOptionsProxy(request.get());
  }
  // Each blocking call is bounded by WinHTTP, since Wine's WinHTTP goes on waiting when the
  // watch below closes the request. A call that receives nothing for the low-speed time is
  // below any low-speed limit, and is reported so.
  const auto clamp = [](std::chrono::milliseconds time) {
    return static_cast<int>(std::clamp<std::int64_t>(time.count(), 1, 0x7fffffff));
  };
  const int connect = clamp(settings_.connect_timeout);
  const int receive = clamp(std::max(settings_.low_speed_time, std::chrono::seconds(1)));
  WinHttpSetTimeouts(request.get(), connect, connect, receive, receive);
  DWORD response_timeout = static_cast<DWORD>(receive);
  WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_timeout,
                   sizeof response_timeout);
  DWORD redirects = 10;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                   sizeof redirects);
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);

  const auto deadline = std::chrono::steady_clock::now() + time_left;
  TransferWatch watch(request.Release(), hooks, deadline, settings_);
  const HINTERNET handle = watch.request();
  DWORD error = ERROR_SUCCESS;
  bool sent = false;  // a connection was made and the request went out
  DWORD status = 0;
  std::uint64_t length = 0;  // announced by the server; 0 when it did not
  bool too_large = false;
  bool cancelled = false;
  if (WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                         0) == 0) {
    error = GetLastError();
  } else if (sent = true; WinHttpReceiveResponse(handle, nullptr) == 0) {
    error = GetLastError();
  } else {
    DWORD size = sizeof status;
    WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    DWORD announced = 0;
    size = sizeof announced;
    if (WinHttpQueryHeaders(handle, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &announced, &size,
                            WINHTTP_NO_HEADER_INDEX) != 0) {
      length = announced;
    }
    too_large = length > settings_.max_bytes;
    std::string buffer(std::size_t{1} << 16, '\0');
    while (status >= 200 && status < 300 && !too_large) {
      // Asked for no more than has arrived, since Wine's WinHttpReadData waits until the whole
      // buffer is filled, which would keep a trickle from the watch and the progress report.
      DWORD available = 0;
      if (WinHttpQueryDataAvailable(handle, &available) == 0) {
        error = GetLastError();
        break;
      }
      DWORD got = 0;
      const DWORD wanted = std::clamp<DWORD>(available, 1, static_cast<DWORD>(buffer.size()));
      if (WinHttpReadData(handle, buffer.data(), wanted, &got) == 0) {
        error = GetLastError();
        break;
      }
      if (got == 0) {
        break;
      }
      if (body.size() + got > settings_.max_bytes) {
        too_large = true;
        break;
      }
      body.append(buffer.data(), got);
      watch.Received(got);
      if (hooks.progress) {
        hooks.progress(body.size(), length);
      }
      // Here too, and not only in the watch, so that a fast transfer stops as soon as asked.
      if (hooks.cancelled && hooks.cancelled()) {
        cancelled = true;
        break;
      }
    }
  }
  error = AsWinHttpError(error);
  const bool complete = !cancelled && error == ERROR_SUCCESS && status >= 200 && status < 300 &&
                        !too_large && (length == 0 || body.size() == length);
  const TransferStop stop = watch.Finish();
  if (cancelled || stop == TransferStop::kCancelled) {
    return {false, false, false, "interrupted"};
  }
  if (complete) {
    return {true, false, false, {}};
  }
  if (too_large) {
    return {false, false, false,
            "larger than " + std::to_string(settings_.max_bytes >> 20) + " MiB, not statistics"};
  }
  if (stop == TransferStop::kTooSlow || (error == ERROR_WINHTTP_TIMEOUT && sent)) {
    return {false, true, false,
            "too slow: less than " + std::to_string(std::max(settings_.low_speed_bytes, 1L)) +
                " bytes a second for " +
                Seconds(std::max(settings_.low_speed_time, std::chrono::seconds(1)))};
  }
  if (stop == TransferStop::kOutOfTime) {
    return {false, true, !sent, "timed out"};
  }
  if (error == ERROR_SUCCESS && status != 0 && (status < 200 || status >= 300)) {
    const bool may_pass = status >= 500 || status == 408 || status == 429;
    return {false, may_pass, false, "the server answered HTTP " + std::to_string(status)};
  }
  if (sent && length != 0 && body.size() < length) {
    return {false, true, false,
            "the connection closed with " + std::to_string(length - body.size()) +
                " bytes remaining to read"};
  }
  if (error == ERROR_SUCCESS) {
    return {false, true, false, "the server's answer ended early"};
  }
  Attempt attempt = failed(error);
  attempt.unreachable = attempt.unreachable || (error == ERROR_WINHTTP_TIMEOUT && !sent);
  return attempt;
}

}  // namespace zorvik
