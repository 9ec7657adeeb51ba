#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace zorvik {

// The processors this process may run on: fewer than the machine has when it is confined to
// some (by taskset, say), where more threads would only take turns. At least one.
unsigned UsableProcessors();

// Runs every task, on up to `threads` threads, this one among them, and returns once all have
// run; with one thread, or where no other can be started, all on this one, in order. What a
// task throws is thrown again here, once all have run (the first of them).
void RunSideBySide(std::span<const std::function<void()>> tasks, unsigned threads);

// A fixed set of threads that run submitted tasks in the order submitted. Each task's future
// says when it has run and carries anything it threw to the thread that waits for it, so a
// failure on a worker reaches the caller's own error handling instead of ending the process.
class WorkerThreads {
 public:
  // `count` threads, or one for each usable processor when 0. Where threads cannot be
  // started there are fewer; with none, Submit runs each task at once on the calling thread.
  explicit WorkerThreads(unsigned count = 0);
  // Tasks not yet started are dropped (their futures report a broken promise); running ones
  // are waited for.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  std::future<void> Submit(std::function<void()> task);

  // The threads that could be started.
  [[nodiscard]] std::size_t size() const { return threads_.size(); }

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<std::packaged_task<void()>> queue_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zorvik
