/*
 * Runs tasks on several threads in two ways: a batch that the calling thread helps with and waits
 * for, and a standing pool fed through a queue. The batch hands out its tasks by an atomic
 * counter, the pool by a deque that one mutex guards together with the closing flag. Exceptions
 * are caught on the thread where they arise and carried over, by an exception_ptr in the batch and
 * by the task's future in the pool.
 */
#include "base/worker_threads.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <utility>

#ifdef __linux__
#include <sched.h>
#endif
#ifdef _WIN32
#include <windows.h>

#include <bit>
#include <cstdint>
#endif

namespace zorvik {

unsigned UsableProcessors() {
  unsigned count = 0;
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    count = static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#elif defined(_WIN32)
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0) {
    count = static_cast<unsigned>(std::popcount(static_cast<std::uintptr_t>(process)));
  }
#endif
  // Reached with 0 when the affinity mask could not be read; hardware_concurrency may itself
  // return 0 for "unknown", hence the final 1.
  if (count == 0) {
    count = std::thread::hardware_concurrency();
  }
  return count == 0 ? 1 : count;
}

void RunSideBySide(std::span<const std::function<void()>> tasks, unsigned threads) {
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  const auto run = [&] {
    // Each index goes to exactly one thread. With 3 tasks on 2 threads, each thread also draws one
    // number past the end, 3 and 4, and stops there.
    for (std::size_t task = next++; task < tasks.size(); task = next++) {
      try {
        tasks[task]();
      } catch (...) {
        const std::lock_guard lock(failure_mutex);
        if (!failure) {
          failure = std::current_exception();
        }
      }
    }
  };
  std::vector<std::thread> others;
  // The calling thread counts as one: 8 threads asked for 3 tasks start 2 others, and 0 or 1 start
  // none.
  const std::size_t wanted = std::min<std::size_t>(threads, tasks.size());
  for (std::size_t i = 1; i < wanted; ++i) {
    try {
      others.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // the ones started, this one with them, run the rest
    }
  }
  run();
  // The others use this call's locals by reference, so they must end before it returns; after the
  // joins `failure` can be read without the lock.
  for (std::thread& thread : others) {
    thread.join();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

WorkerThreads::WorkerThreads(unsigned count) {
  if (count == 0) {
    count = UsableProcessors();
  }
  threads_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    try {
      // Run may begin before this constructor ends; it uses only members declared before threads_,
      // which are already initialised.
      threads_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      break;  // the system has no more threads to give; the ones started do the work
    }
  }
}

WorkerThreads::~WorkerThreads() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock, so that a worker cannot find it false and then fall asleep after the
    // notification has passed.
    closing_ = true;
    queue_.clear();
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

std::future<void> WorkerThreads::Submit(std::function<void()> task) {
  std::packaged_task<void()> packaged(std::move(task));
  std::future<void> done = packaged.get_future();
  // threads_ does not change between construction and destruction, so no lock is needed. What the
  // task throws still goes into the future, as on a worker.
  if (threads_.empty()) {
    packaged();
    return done;
  }
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(packaged));
  }
  work_ready_.notify_one();
  return done;
}

void WorkerThreads::Run() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      // The wait ended with nothing queued, so the pool is closing.
      if (queue_.empty()) {
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Run outside the lock, so that other workers and Submit can reach the queue meanwhile.
    task();  // what it throws is kept in its future
  }
}

}  // namespace zorvik
