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

  std::vector<std::uint32_t> range_start;  // ascending; the first is 0
  std::vector<std::uint32_t> range_row;    // the owner of each range, or kNoRow
  // For each /16 prefix, the range that holds its first address; one extra entry at the end.
  // A search then only looks at the few ranges that begin inside the address's /16.
  std::vector<std::uint32_t> first_range_of_prefix;
};

BlockIndex BuildBlockIndex(std::span<const AddressBlock> rows);

// The row of the first block (in table order) that holds `address`, if any.
inline std::optional<std::size_t> FindBlock(const BlockIndex& index, std::uint32_t address) {
  const std::uint32_t prefix = address >> 16;
  const std::uint32_t first = index.first_range_of_prefix[prefix];
  const std::uint32_t last = index.first_range_of_prefix[prefix + 1];
  std::uint32_t range = first;
  if (first != last) {
    const auto* starts = index.range_start.data();
    range = static_cast<std::uint32_t>(
        std::upper_bound(starts + first + 1, starts + last + 1, address) - starts - 1);
  }
  const std::uint32_t row = index.range_row[range];
  if (row == BlockIndex::kNoRow) {
    return std::nullopt;
  }
  return row;
}

}  // namespace zorvik
