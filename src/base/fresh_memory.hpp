#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/shared_array.hpp"

namespace zorvik {

// Huge pages of 2 MiB, as on x86-64 (elsewhere the memory is only aligned more than it needs).
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Memory for an array that is built once and then only read: on Linux a mapping of its own,
// starting on a 2 MiB boundary and advised to take huge pages; elsewhere plain `new`. A page
// written for the first time costs a fault, a few microseconds each in 4 KiB pages on a
// virtual machine that gives its free memory back to the host, against one fault for each huge
// page. Nothing in it is set. Throws std::bad_alloc when there is no memory to map.
std::shared_ptr<void> FreshMemory(std::size_t bytes);

// Memory from the heap, given back by ReleaseFresh: on Linux it starts on a huge page, and the
// huge pages within it are advised as by AdviseHugePages, so that a new process's faults are
// mostly huge ones, while memory that the heap still holds from an earlier use is taken again
// with no fault at all (a mapping of its own is new each time). Elsewhere plain `new`. Nothing
// in it is set. Throws std::bad_alloc.
void* TakeFresh(std::size_t bytes);
void ReleaseFresh(void* memory) noexcept;

// Advises the huge pages that lie wholly within `bytes` (memory from elsewhere, not yet written)
// to be taken as huge pages when first written, for the same reason; a hint only, and nothing
// outside Linux.
void AdviseHugePages(void* bytes, std::size_t size);

// An allocator whose arrays of a huge page or more start on one (TakeFresh), for vectors that
// are filled once and then only read. Shorter arrays, which would take no huge page, come from
// the heap as they are.
template <typename T>
struct FreshAllocator {
  using value_type = T;
  static constexpr std::size_t kFreshFrom = kHugePage;

  FreshAllocator() = default;
  template <typename U>
  explicit(false) FreshAllocator(const FreshAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    if (count > SIZE_MAX / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    const std::size_t bytes = count * sizeof(T);
    return static_cast<T*>(bytes >= kFreshFrom ? TakeFresh(bytes) : ::operator new(bytes));
  }
  void deallocate(T* items, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes >= kFreshFrom) {
      ReleaseFresh(items);
    } else {
      ::operator delete(items);
    }
  }
  friend bool operator==(const FreshAllocator& /*a*/, const FreshAllocator& /*b*/) { return true; }
};

template <typename T>
using FreshVector = std::vector<T, FreshAllocator<T>>;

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
