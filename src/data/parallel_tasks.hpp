#pragma once

#include <cstddef>
#include <functional>

namespace zorvik {

// As many threads as the machine has processors, but at most `limit`, and at least one.
unsigned ThreadsToUse(unsigned limit);

// Runs task(i, worker) for every i below `count`, on at most `threads` threads (the calling
// one included), each taking the next task not yet taken; `worker` numbers the thread that
// runs it, from 0 to threads - 1, so that a task can use that thread's own buffers. Where no
// more threads can be had, the tasks run on those there are, at worst one after another on
// the calling thread. Returns when every task has run.
void RunTasks(std::size_t count, unsigned threads,
              const std::function<void(std::size_t task, unsigned worker)>& task);

}  // namespace zorvik
