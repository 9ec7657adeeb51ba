#include "data/parallel_tasks.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace zorvik {

unsigned ThreadsToUse(unsigned limit) {
  return std::clamp(std::thread::hardware_concurrency(), 1U, std::max(limit, 1U));
}

void RunTasks(std::size_t count, unsigned threads,
              const std::function<void(std::size_t task, unsigned worker)>& task) {
  std::atomic<std::size_t> next{0};
  const auto work = [&](unsigned worker) {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      task(i, worker);
    }
  };
  const auto wanted = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(wanted > 0 ? wanted - 1 : 0);
    for (unsigned worker = 1; worker < wanted; ++worker) {
      helpers.emplace_back(work, worker);
    }
  } catch (const std::system_error&) {
    // Too few resources for more threads: the ones there are take all the tasks.
  }
  work(0);
  for (std::thread& helper : helpers) {
    helper.join();
  }
}

}  // namespace zorvik
