#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "update/download.hpp"

namespace zorvik {

// Why the watch stopped a transfer.
enum class TransferStop { kNone, kCancelled, kTooSlow, kOutOfTime };

// Watches one WinHTTP request from a thread of its own, and closes its handle when the update
// is cancelled, the transfer runs past its time or it falls below the low-speed limit. On
// Windows that makes the blocking call in progress return at once; Wine's goes on until data
// arrives or the call's own time-out passes, and the next call fails.
class TransferWatch {
 public:
  TransferWatch(HINTERNET request, const TransferHooks& hooks,
                std::chrono::steady_clock::time_point deadline, const TransferSettings& settings);
  ~TransferWatch() { Finish(); }
  TransferWatch(const TransferWatch&) = delete;
  TransferWatch& operator=(const TransferWatch&) = delete;

  // The request's handle, open until Finish or until the watch stops the transfer.
  [[nodiscard]] HINTERNET request() const { return request_; }
  void Received(std::uint64_t bytes) { received_ += bytes; }

  // Ends the watch and closes the request; says whether the watch had stopped it, and why.
  TransferStop Finish();

 private:
  void Run();

  HINTERNET request_;
  const TransferHooks& hooks_;
  std::chrono::steady_clock::time_point deadline_;
  long low_speed_bytes_;
  std::chrono::seconds low_speed_time_;
  std::atomic<std::uint64_t> received_{0};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  TransferStop stop_ = TransferStop::kNone;
  std::thread thread_;
};

}  // namespace zorvik
