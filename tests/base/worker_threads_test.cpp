#include "base/worker_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace zorvik {
namespace {

// Every task runs exactly once, on one thread, on several, and on more threads than tasks; what
// one throws comes out once all have run.
TEST(RunSideBySide, RunsEveryTaskOnceAndRethrowsAfterAll) {
  for (const unsigned threads : {1U, 3U, 50U}) {
    SCOPED_TRACE(threads);
    std::vector<std::atomic<int>> runs(20);
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      tasks.emplace_back([&runs, i] {
        ++runs[i];
        if (i == 7) {
          throw std::runtime_error("task 7 failed");
        }
      });
    }
    EXPECT_THROW(RunSideBySide(tasks, threads), std::runtime_error);
    for (const std::atomic<int>& ran : runs) {
      EXPECT_EQ(ran.load(), 1);
    }
  }
  RunSideBySide({}, 4);
}

// What a task throws reaches the thread that waits for it, instead of ending the process;
// the other tasks still run.
TEST(WorkerThreads, ATaskThatThrowsRethrowsOnTheWaitingThread) {
  for (const unsigned count : {1U, 4U}) {
    WorkerThreads threads(count);
    std::atomic<int> ran{0};
    std::vector<std::future<void>> done;
    for (int i = 0; i < 20; ++i) {
      done.push_back(threads.Submit([&ran, i] {
        ++ran;
        if (i == 7) {
          throw std::runtime_error("task 7 failed");
        }
      }));
    }
    for (int i = 0; i < 20; ++i) {
      if (i == 7) {
        EXPECT_THROW(
            {
              try {
                done[i].get();
              } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "task 7 failed");
                throw;
              }
            },
            std::runtime_error);
      } else {
        EXPECT_NO_THROW(done[i].get());
      }
    }
    EXPECT_EQ(ran.load(), 20);
  }
}

TEST(WorkerThreads, AsManyAsTheUsableProcessorsByDefault) {
  EXPECT_GE(UsableProcessors(), 1U);
  const WorkerThreads threads;
  EXPECT_EQ(threads.size(), UsableProcessors());
}

#ifdef __linux__
// Confined to one processor, as `taskset -c 0` confines a process, it starts one thread.
TEST(WorkerThreads, OneThreadForEachProcessorTheProcessMayRunOn) {
  cpu_set_t old_set;
  ASSERT_EQ(sched_getaffinity(0, sizeof old_set, &old_set), 0);
  int first = 0;
  while (!CPU_ISSET(first, &old_set)) {
    ++first;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned usable = UsableProcessors();
  const std::size_t started = WorkerThreads().size();
  ASSERT_EQ(sched_setaffinity(0, sizeof old_set, &old_set), 0);
  EXPECT_EQ(usable, 1U);
  EXPECT_EQ(started, 1U);
  EXPECT_EQ(UsableProcessors(), static_cast<unsigned>(CPU_COUNT(&old_set)));
}
#endif

}  // namespace
}  // namespace zorvik
