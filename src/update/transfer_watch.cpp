/*
 * Runs a thread beside a blocking WinHTTP transfer and wakes every 50 ms to look for cancellation,
 * the deadline and low speed. The request's handle is closed once: by Run when it stops the
 * transfer, otherwise by Finish after the join. Received bytes reach the thread through an atomic,
 * mutex_ guards done_, and stop_ is read after the thread has ended.
 */
#include "update/transfer_watch.hpp"

#include <algorithm>

namespace zorvik {

// The limits are raised to at least one byte and one second, so that zero settings still stop a
// transfer on which nothing arrives. thread_ must stay the last member, since Run uses the others
// as soon as it starts.
TransferWatch::TransferWatch(HINTERNET request, const TransferHooks& hooks,
                             std::chrono::steady_clock::time_point deadline,
                             const TransferSettings& settings)
    : request_(request),
      hooks_(hooks),
      deadline_(deadline),
      low_speed_bytes_(std::max(settings.low_speed_bytes, 1L)),
      low_speed_time_(std::max(settings.low_speed_time, std::chrono::seconds(1))),
      thread_([this] { Run(); }) {}

TransferStop TransferWatch::Finish() {
  // A later call, such as the destructor's, finds the thread joined and just repeats the result.
  if (thread_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (stop_ == TransferStop::kNone) {
      WinHttpCloseHandle(request_);
    }
  }
  return stop_;
}

void TransferWatch::Run() {
  auto window_start = std::chrono::steady_clock::now();
  std::uint64_t window_bytes = received_;
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; })) {
    const auto now = std::chrono::steady_clock::now();
    TransferStop stop = TransferStop::kNone;
    // The hook runs on this thread with mutex_ held, so it must not call Finish.
    if (hooks_.cancelled && hooks_.cancelled()) {
      stop = TransferStop::kCancelled;
    } else if (now >= deadline_) {
      stop = TransferStop::kOutOfTime;
    } else if (now - window_start >= low_speed_time_) {
      const std::uint64_t bytes = received_;
      const auto wanted = static_cast<std::uint64_t>(low_speed_bytes_) *
                          static_cast<std::uint64_t>(low_speed_time_.count());
      // Each window is judged by itself: 1000 bytes a second over 30 seconds asks for 30000 new
      // bytes, whatever came earlier.
      if (bytes - window_bytes < wanted) {
        stop = TransferStop::kTooSlow;
      }
      window_start = now;
      window_bytes = bytes;
    }
    if (stop != TransferStop::kNone) {
      stop_ = stop;
      WinHttpCloseHandle(request_);
      return;
    }
  }
}

}  // namespace zorvik
