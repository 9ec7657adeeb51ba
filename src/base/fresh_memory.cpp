#include "base/fresh_memory.hpp"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <new>

namespace zorvik {

#ifdef __linux__
namespace {

// The bytes from `at` to the next huge page's boundary, none when it lies on one.
std::size_t BytesToHugePage(const void* at) {
  return (kHugePage - reinterpret_cast<std::uintptr_t>(at) % kHugePage) % kHugePage;
}

// Whole pages for `bytes`, and a tail of more than a quarter of a huge page rounded up to a
// whole one, as its faults would cost more than the memory.
std::size_t FreshLength(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t length = (std::max(bytes, std::size_t{1}) + page - 1) / page * page;
  if (length % kHugePage > kHugePage / 4) {
    return (length + kHugePage - 1) / kHugePage * kHugePage;
  }
  return length;
}

}  // namespace

std::shared_ptr<void> FreshMemory(std::size_t bytes) {
  const std::size_t length = FreshLength(bytes);
  void* mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    throw std::bad_alloc();
  }
  // Mapped a huge page longer than needed, so that a huge page's boundary lies in its first
  // one; the rest either side goes back.
  auto* const head = static_cast<std::byte*>(mapped);
  const std::size_t skip = BytesToHugePage(head);
  std::byte* const start = head + skip;
  if (skip != 0) {
    ::munmap(head, skip);
  }
  ::munmap(start + length, kHugePage - skip);
  ::madvise(start, length, MADV_HUGEPAGE);
  return {start, [length](void* memory) { ::munmap(memory, length); }};
}

void* TakeFresh(std::size_t bytes) {
  void* const taken = ::operator new (std::max(bytes, std::size_t{1}), std::align_val_t{kHugePage});
  AdviseHugePages(taken, bytes);
  return taken;
}

void ReleaseFresh(void* memory) noexcept {
  ::operator delete (memory, std::align_val_t{kHugePage});
}

void AdviseHugePages(void* bytes, std::size_t size) {
  const std::size_t skip = BytesToHugePage(bytes);
  if (size <= skip) {
    return;
  }
  const std::size_t whole = (size - skip) / kHugePage * kHugePage;
  if (whole != 0) {
    ::madvise(static_cast<std::byte*>(bytes) + skip, whole, MADV_HUGEPAGE);
  }
}
#else
void AdviseHugePages(void* /*bytes*/, std::size_t /*size*/) {}

void* TakeFresh(std::size_t bytes) { return ::operator new(std::max(bytes, std::size_t{1})); }

void ReleaseFresh(void* memory) noexcept { ::operator delete(memory); }

std::shared_ptr<void> FreshMemory(std::size_t bytes) {
  return {::operator new(std::max(bytes, std::size_t{1})),
          [](void* memory) { ::operator delete(memory); }};
}
#endif

}  // namespace zorvik
