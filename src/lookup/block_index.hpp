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

  // What a search yields: the owning row (or kNoRow) and its country code, kept here to spare a
  // lookup a trip to the table.
  struct Owner {
    std::uint32_t row;
    CodeId cc;
  };

  struct Range {
    std::uint32_t start;
    std::uint32_t row;
    CodeId cc;
  };

  // One for each /16 prefix: the ranges that meet the prefix, and their owner when a single
  // range covers it all, as it does for most prefixes; those need no further memory access.
  struct Bucket {
    std::uint32_t first_range;
    std::uint32_t last_range;
    Owner owner;
  };

  std::vector<Range> ranges;  // ascending by start; the first starts at 0
  std::vector<Bucket> buckets;
};

BlockIndex BuildBlockIndex(std::span<const AddressBlock> rows);

// How many addresses no block holds.
std::uint64_t UnheldAddressCount(const BlockIndex& index);

// The owner of `address`.
inline BlockIndex::Owner FindOwner(const BlockIndex& index, std::uint32_t address) {
  const BlockIndex::Bucket& bucket = index.buckets[address >> 16];
  if (bucket.first_range == bucket.last_range) {
    return bucket.owner;
  }
  const BlockIndex::Range* range = index.ranges.data() + bucket.first_range;
  const BlockIndex::Range* const last = index.ranges.data() + bucket.last_range;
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
  return {range->row, range->cc};
}

// The owners of many addresses at once (owners[i] for addresses[i]; the spans are of equal
// size). Independent searches then wait for memory together instead of one after another.
void FindOwners(const BlockIndex& index, std::span<const std::uint32_t> addresses,
                std::span<BlockIndex::Owner> owners);

// The row of the first block (in table order) that holds `address`, if any.
inline std::optional<std::size_t> FindBlock(const BlockIndex& index, std::uint32_t address) {
  const std::uint32_t row = FindOwner(index, address).row;
  if (row == BlockIndex::kNoRow) {
    return std::nullopt;
  }
  return row;
}

}  // namespace zorvik
