#pragma once

#include <cstdint>

#include "base/shared_array.hpp"
#include "lookup/block_index.hpp"

namespace zorvik {

// The country code of every IPv4 address without its row: the block index's ranges with the
// rows replaced by their codes and neighbours of one code joined, which leaves far fewer
// ranges, over a table of the /16 prefixes and parts of 16 bits, small enough to stay in the
// cache. An answer with a code and a name reads this; the row, for --explain, the block index.
//
// Built only while the codes and the parts that need a search fit its 16-bit entries; when
// they do not, it is empty and answers come from the block index.
struct CodeIndex {
  // A code (below kNoCode), kNoCode for an address no block holds, or kSearch + s: the part
  // holds the start of more than one range; search the ranges from search_from[s].
  static constexpr std::uint16_t kNoCode = 0x7FFF;
  static constexpr std::uint16_t kSearch = 0x8000;
  // A prefix entry kWhole | code: the prefix lies in one range. Otherwise its parts begin at
  // part (entry >> kPartBitsWidth), and there are 2^(entry & kPartBitsMask) of them.
  static constexpr std::uint32_t kWhole = 0x80000000U;
  static constexpr int kPartBitsWidth = 5;
  static constexpr std::uint32_t kPartBitsMask = (1U << kPartBitsWidth) - 1;

  struct Range {
    std::uint32_t start;
    std::uint32_t code;  // a code or kNoCode
  };

  SharedArray<std::uint32_t> prefixes;  // 65,536 of them, or none
  SharedArray<std::uint16_t> parts;
  SharedArray<std::uint32_t> search_from;  // a range holding the first address of its part
  SharedArray<Range> ranges;               // ascending by start; the first starts at 0
};

// The code index over `index`, whose codes are below `codes`; empty when they do not fit.
CodeIndex BuildCodeIndex(const BlockIndex& index, std::size_t codes);

// The code of `address` among the ranges from `first` on; for the parts that need a search.
std::uint32_t SearchCodeRanges(const CodeIndex& index, std::uint32_t first, std::uint32_t address);

// The code of the block that owns `address`, or kNoCode; the index must not be empty.
inline std::uint32_t CodeOfAddress(const CodeIndex& index, std::uint32_t address) {
  const std::uint32_t prefix = index.prefixes[address >> 16];
  if ((prefix & CodeIndex::kWhole) != 0) {
    return prefix & 0xFFFFU;
  }
  const std::uint32_t part_bits = prefix & CodeIndex::kPartBitsMask;
  const std::uint32_t code =
      index
          .parts[(prefix >> CodeIndex::kPartBitsWidth) + ((address & 0xFFFFU) >> (16 - part_bits))];
  if (code >= CodeIndex::kSearch) [[unlikely]] {
    return SearchCodeRanges(index, index.search_from[code - CodeIndex::kSearch], address);
  }
  return code;
}

}  // namespace zorvik
