#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "data/block_table.hpp"

namespace zorvik {

// The address space cut into disjoint ranges, each owned by the lowest row of the block table
// that holds it (or by no row), so that a search needs no scan of the table.
struct BlockIndex {
  static constexpr std::uint32_t kNoRow = UINT32_MAX;

  struct Range {
    std::uint32_t start;
    std::uint32_t row;  // the owner, or kNoRow
    CodeId cc;          // the owner's country code, kept here to spare a lookup a trip to the table
  };

  std::vector<Range> ranges;  // ascending by start; the first starts at 0
  // For each /16 prefix, the range that holds its first address; one extra entry at the end.
  // A search then only looks at the few ranges that begin inside the address's /16.
  std::vector<std::uint32_t> first_range_of_prefix;
};

BlockIndex BuildBlockIndex(std::span<const AddressBlock> rows);

// How many addresses no block holds.
std::uint64_t UnheldAddressCount(const BlockIndex& index);

// The range that holds `address`.
inline const BlockIndex::Range& FindRange(const BlockIndex& index, std::uint32_t address) {
  const std::uint32_t prefix = address >> 16;
  const BlockIndex::Range* range = index.ranges.data() + index.first_range_of_prefix[prefix];
  const BlockIndex::Range* const last =
      index.ranges.data() + index.first_range_of_prefix[prefix + 1];
  constexpr std::ptrdiff_t kLinearScan = 8;
  if (last - range > kLinearScan) {
    range = std::upper_bound(range + 1, last + 1, address,
                             [](std::uint32_t value, const BlockIndex::Range& candidate) {
                               return value < candidate.start;
                             }) -
            1;
  } else {
    while (range != last && range[1].start <= address) {
      ++range;
    }
  }
  return *range;
}

// The row of the first block (in table order) that holds `address`, if any.
inline std::optional<std::size_t> FindBlock(const BlockIndex& index, std::uint32_t address) {
  const std::uint32_t row = FindRange(index, address).row;
  if (row == BlockIndex::kNoRow) {
    return std::nullopt;
  }
  return row;
}

}  // namespace zorvik
