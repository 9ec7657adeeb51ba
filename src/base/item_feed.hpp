#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>

namespace zorvik {

// The items of an array that one thread writes, made known to others as they are written, so
// that they can work on the first ones while the rest are still to come. The array must not
// move while it is written.
template <typename T>
class ItemFeed {
 public:
  struct Known {
    std::span<const T> items;  // the first items of the array
    bool last = false;         // no more will follow
  };

  // Makes the first `items.size()` items known; `last` when they are all.
  void Publish(std::span<const T> items, bool last) {
    {
      const std::lock_guard lock(mutex_);
      known_ = {items, last};
    }
    changed_.notify_all();
  }

  // No more will follow: the items known stay as they are. For a writer that gives up.
  void Abandon() {
    {
      const std::lock_guard lock(mutex_);
      known_.last = true;
    }
    changed_.notify_all();
  }

  // Waits until more than `seen` items are known, or the last of them.
  Known WaitBeyond(std::size_t seen) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return known_.last || known_.items.size() > seen; });
    return known_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Known known_;
};

}  // namespace zorvik
