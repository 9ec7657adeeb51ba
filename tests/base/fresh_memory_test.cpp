#include "base/fresh_memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

namespace zorvik {
namespace {

// Every byte asked for can be written and read back, at sizes on both sides of the page and
// huge-page boundaries where the mapping's length is rounded; on Linux it starts on a huge page.
TEST(FreshMemory, HoldsEveryByteAskedForWhateverTheSize) {
  for (const std::size_t bytes :
       {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096}, kHugePage / 4,
        kHugePage / 4 + 1, kHugePage - 1, kHugePage, kHugePage + 1, kHugePage + kHugePage / 4,
        kHugePage + kHugePage / 4 + 4096, 3 * kHugePage - 7}) {
    SCOPED_TRACE(bytes);
    const std::shared_ptr<void> memory = FreshMemory(bytes);
    ASSERT_NE(memory, nullptr);
    auto* const first = static_cast<unsigned char*>(memory.get());
#ifdef __linux__
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % kHugePage, 0U);
#endif
    for (std::size_t i = 0; i < bytes; ++i) {
      first[i] = static_cast<unsigned char>(i * 7);
    }
    for (std::size_t i = 0; i < bytes; ++i) {
      ASSERT_EQ(first[i], static_cast<unsigned char>(i * 7)) << i;
    }
  }
}

// The advice changes nothing of memory from elsewhere, wherever it starts and ends: before or
// after a huge page's boundary, shorter than a huge page, or over several.
TEST(AdviseHugePages, LeavesTheMemoryAsItWas) {
  std::vector<unsigned char> memory(5 * kHugePage, 0x5A);
  const std::vector<std::pair<std::size_t, std::size_t>> spans{{0, 0},
                                                               {1, 4095},
                                                               {3, kHugePage},
                                                               {4096, kHugePage + 1},
                                                               {17, 3 * kHugePage + 5},
                                                               {0, 5 * kHugePage}};
  for (const auto& [offset, size] : spans) {
    AdviseHugePages(memory.data() + offset, size);
  }
  for (std::size_t i = 0; i < memory.size(); i += 4093) {
    ASSERT_EQ(memory[i], 0x5A) << i;
    memory[i] = 1;
  }
}

// The shared array keeps the memory when the builder's array is gone, and shows only the items
// made.
TEST(FreshArray, SharesTheItemsMadeAndKeepsTheirMemory) {
  SharedArray<std::uint32_t> shared;
  {
    FreshArray<std::uint32_t> array(1000);
    std::iota(array.items, array.items + 600, 5U);
    shared = std::move(array).Share(600);
  }
  ASSERT_EQ(shared.size(), 600U);
  for (std::size_t i = 0; i < shared.size(); ++i) {
    ASSERT_EQ(shared[i], i + 5);
  }
}

// A vector of fresh memory keeps its items as it grows from the heap's plain memory into memory
// that starts on a huge page, and from that into more, and as a shared array after it is gone.
TEST(FreshVector, KeepsItsItemsAsItGrowsFromTheHeapIntoMappings) {
  constexpr std::size_t kFreshItems = FreshAllocator<std::uint32_t>::kFreshFrom / 4;
  SharedArray<std::uint32_t> shared;
  {
    FreshVector<std::uint32_t> items;
    for (std::uint32_t i = 0; i < 3 * kFreshItems; ++i) {
      items.push_back(i * 3);
    }
#ifdef __linux__
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(items.data()) % kHugePage, 0U);
#endif
    items.shrink_to_fit();
    items.resize(kFreshItems - 1);
    items.shrink_to_fit();
    shared = SharedArray(std::move(items));
  }
  ASSERT_EQ(shared.size(), kFreshItems - 1);
  for (std::size_t i = 0; i < shared.size(); ++i) {
    ASSERT_EQ(shared[i], i * 3) << i;
  }
}

}  // namespace
}  // namespace zorvik
