#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zorvik {

// As many threads as there are processors to run on, but at most `limit`, and at least one.
unsigned ThreadsToUse(unsigned limit);

// Tasks numbered from 0, taken in that order by whichever thread asks next, so that a
// consumer can handle the results in order while later tasks still run. `run(task, worker)`
// is called once for each task; `worker` numbers the thread that runs it, so that a task can
// use that thread's own buffers.
class OrderedTasks {
 public:
  using Run = std::function<void(std::size_t task, unsigned worker)>;

  OrderedTasks(std::size_t count, Run run);

  // Runs tasks until none is left to take.
  void Work(unsigned worker);
  // Returns once `task` has run. With `help`, this thread runs tasks not yet taken meanwhile;
  // without, other threads must be running them.
  void WaitFor(std::size_t task, unsigned worker, bool help);
  // No task not yet taken is started any more; WaitFor must not be called after this.
  void Stop() { stopped_.store(true); }

 private:
  bool RunNext(unsigned worker);

  std::size_t count_;
  Run run_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::unique_ptr<std::atomic<bool>[]> done_;
  // Waiting by a condition variable rather than on the atomic itself, which the Windows
  // runtime's library does not do reliably.
  std::mutex mutex_;
  std::condition_variable finished_;
};

// Threads that each run `work(worker)` with workers numbered from 1 (0 being the thread
// that starts them), joined when the object goes. Where threads cannot be had, there are
// fewer, possibly none.
class HelperThreads {
 public:
  HelperThreads(unsigned count, const std::function<void(unsigned worker)>& work);
  ~HelperThreads();
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;

  // Waits for every thread to finish.
  void Join();
  // The threads that could be started.
  [[nodiscard]] std::size_t size() const { return threads_.size(); }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace zorvik
