#include "base/worker_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <vector>

namespace zorvik {
namespace {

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

}  // namespace
}  // namespace zorvik
