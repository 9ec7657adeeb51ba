#include "data/parallel_tasks.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#ifdef __linux__
#include <sched.h>
#endif

namespace zorvik {

namespace {

// The processors this process may run on: fewer than the machine has when it is confined to
// some (by taskset, say), where more threads would only take turns.
unsigned UsableProcessors() {
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace

unsigned ThreadsToUse(unsigned limit) {
  return std::clamp(UsableProcessors(), 1U, std::max(limit, 1U));
}

OrderedTasks::OrderedTasks(std::size_t count, Run run)
    : count_(count), run_(std::move(run)), done_(new std::atomic<bool>[count]) {
  for (std::size_t i = 0; i < count; ++i) {
    done_[i].store(false, std::memory_order_relaxed);
  }
}

bool OrderedTasks::RunNext(unsigned worker) {
  if (stopped_.load(std::memory_order_relaxed)) {
    return false;
  }
  const std::size_t task = next_.fetch_add(1);
  if (task >= count_) {
    return false;
  }
  run_(task, worker);
  {
    // Set under the lock, so that a waiter between its check and its wait cannot miss it.
    const std::lock_guard<std::mutex> lock(mutex_);
    done_[task].store(true, std::memory_order_release);
  }
  finished_.notify_all();
  return true;
}

void OrderedTasks::Work(unsigned worker) {
  while (RunNext(worker)) {
  }
}

void OrderedTasks::WaitFor(std::size_t task, unsigned worker, bool help) {
  while (!done_[task].load(std::memory_order_acquire)) {
    if (!help || !RunNext(worker)) {
      // `task` is running, or will be, on another thread.
      std::unique_lock<std::mutex> lock(mutex_);
      finished_.wait(lock, [&] { return done_[task].load(std::memory_order_acquire); });
    }
  }
}

HelperThreads::HelperThreads(unsigned count, const std::function<void(unsigned worker)>& work) {
  try {
    threads_.reserve(count);
    for (unsigned worker = 1; worker <= count; ++worker) {
      threads_.emplace_back(work, worker);
    }
  } catch (const std::system_error&) {
    // Too few resources for more threads: the ones there are do the work.
  }
}

HelperThreads::~HelperThreads() { Join(); }

void HelperThreads::Join() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) {
      thread.join();
    }
  }
}

}  // namespace zorvik
