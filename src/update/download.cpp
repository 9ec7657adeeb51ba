// The retries and their pauses, the same over either HTTP library.
#include "update/download.hpp"

#include <algorithm>
#include <thread>

namespace zorvik {
namespace {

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

Expected<std::string, UpdateFailure> Downloader::Fetch(const std::string& url,
                                                       const TransferHooks& hooks) {
  if (!session_) {
    std::string reason = std::string(LibraryName()) + " could not be started";
    if (!start_failure_.empty()) {
      reason += " (" + start_failure_ + ")";
    }
    return Unexpected(UpdateFailure{.reason = std::move(reason)});
  }
  std::string body;
  auto delay = settings_.first_retry_delay;
  const int attempts = std::max(settings_.attempts, 1);
  const auto deadline = std::chrono::steady_clock::now() + settings_.transfer_timeout;
  const auto time_left = [deadline] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
  };
  // A server that answered once is not unreachable: a later attempt that cannot connect in the
  // last milliseconds of the time allowed has run out of time.
  bool reached = false;
  for (int attempt = 1;; ++attempt) {
    Attempt result = TryOnce(url, hooks, time_left(), body);
    if (result.ok) {
      return body;
    }
    reached = reached || !result.unreachable;
    const bool out_of_time = time_left().count() <= 0;
    if (out_of_time && reached) {
      result.unreachable = false;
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
