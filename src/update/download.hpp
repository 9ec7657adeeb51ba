#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "update/failure.hpp"

namespace zorvik {

struct TransferSettings {
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(30);
  // Bounds each file's whole transfer, its retries and the pauses between them included.
  std::chrono::milliseconds transfer_timeout = std::chrono::seconds(600);
  // A transfer that receives fewer than `low_speed_bytes` a second for `low_speed_time` (whole
  // seconds, at least one) fails, so that a trickle ends long before the time-out.
  long low_speed_bytes = 1000;
  std::chrono::seconds low_speed_time = std::chrono::seconds(60);
  int attempts = 3;  // the first try and the retries after a failure that may pass
  std::chrono::milliseconds first_retry_delay = std::chrono::seconds(2);  // doubles each time
  std::uint64_t max_bytes = std::uint64_t{1} << 30;  // far above any registry's file
};

struct TransferHooks {
  // While bytes arrive: the bytes so far and the size the server announced (0 if none).
  std::function<void(std::uint64_t received, std::uint64_t total)> progress;
  // Polled during transfers and waits, on Windows from a second thread as well; true stops
  // the transfer, which then fails.
  std::function<bool()> cancelled;
};

// Fetches URLs, reusing connections between fetches. On Windows it uses WinHTTP, with the
// system's proxy settings and certificate store, and fetches http and https URLs only;
// elsewhere libcurl, whose proxies come from the environment variables it reads (http_proxy,
// https_proxy, no_proxy, ...).
class Downloader {
 public:
  explicit Downloader(TransferSettings settings);
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // The body of `url`, or why it could not be had. Failures that may pass (time-outs, refused
  // or broken connections, server errors) are retried with growing pauses, all within the
  // transfer time-out.
  Expected<std::string, UpdateFailure> Fetch(const std::string& url, const TransferHooks& hooks);

 private:
  struct Attempt {
    bool ok = false;
    bool may_pass = false;  // worth another try
    bool unreachable = false;
    std::string reason;
  };
  Attempt TryOnce(const std::string& url, const TransferHooks& hooks,
                  std::chrono::milliseconds time_left, std::string& body);

  struct Session;                         // the HTTP library's state, kept between fetches
  static std::string_view LibraryName();  // for the message when it cannot be started

  TransferSettings settings_;
  std::unique_ptr<Session> session_;  // null when the library could not be started
  std::string start_failure_;         // why, when the library itself says
};

}  // namespace zorvik
