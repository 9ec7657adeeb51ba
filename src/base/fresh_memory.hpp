#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/shared_array.hpp"

namespace zorvik {

// Memory for an array that is built once and then only read: on Linux a mapping of its own,
// starting on a 2 MiB boundary and advised to take huge pages; elsewhere plain `new`. A page
// written for the first time costs a fault, a few microseconds each in 4 KiB pages on a
// virtual machine that gives its free memory back to the host, against one fault for each huge
// page. Nothing in it is set. Throws std::bad_alloc when there is no memory to map.
std::shared_ptr<void> FreshMemory(std::size_t bytes);

// Advises the huge pages that lie wholly within `bytes` (memory from elsewhere, not yet written)
// to be taken as huge pages when first written, for the same reason; a hint only, and nothing
// outside Linux.
void AdviseHugePages(void* bytes, std::size_t size);

// Reserves room for `capacity` items in `items`, and where that takes new memory, advises its
// unwritten part to take huge pages (AdviseHugePages): for a vector filled once and then read.
template <typename T>
void ReserveFresh(std::vector<T>& items, std::size_t capacity) {
  const std::size_t old_capacity = items.capacity();
  items.reserve(capacity);
  if (items.capacity() != old_capacity) {
    AdviseHugePages(items.data() + items.size(), (items.capacity() - items.size()) * sizeof(T));
  }
}

// Room for `capacity` items in fresh memory, none of them made yet: each is made once, where it
// is written, so no pass goes over the memory before.
template <typename T>
struct FreshArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  explicit FreshArray(std::size_t capacity)
      : memory(FreshMemory(capacity * sizeof(T))), items(static_cast<T*>(memory.get())) {}

  // The first `size` items, which must have been made, as a shared array that keeps the memory.
  SharedArray<T> Share(std::size_t size) && {
    return SharedArray<T>(std::span<const T>(items, size), std::move(memory));
  }

  std::shared_ptr<void> memory;
  T* items;
};

}  // namespace zorvik
