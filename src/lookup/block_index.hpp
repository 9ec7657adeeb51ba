#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/fresh_memory.hpp"
#include "base/item_feed.hpp"
#include "base/shared_array.hpp"
#include "data/block_table.hpp"
#include "lookup/prefix_cuts.hpp"

namespace zorvik {

// The address space cut into disjoint ranges, each owned by the lowest row of the block table
// that holds it (or by no row), with tables over them that answer most searches in one or two
// memory reads.
//
// Row numbers must stay below 2^31: the owner values above that mark parts that need a search.
struct BlockIndex {
  static constexpr std::uint32_t kNoRow = UINT32_MAX;
  // A part owner kSearchFrom + r: the part holds the start of more than one range; search the
  // ranges from range r, which holds the first address of the part.
  static constexpr std::uint32_t kSearchFrom = 0x80000000U;

  // What a search yields: the owning row (or kNoRow) and its country code.
  struct Owner {
    std::uint32_t row;
    CodeId cc;
  };

  struct Range {
    std::uint32_t start;
    std::uint32_t row;
  };

  // One for each /16 prefix. Most prefixes lie within one range: their owner is kept here and
  // `parts` is 0. The others are cut into `parts` equal parts (a power of two, 2 to 65536, as
  // fine as the range edges in the prefix need, within a bound), whose owners are in
  // part_owners from `row_or_first_part` on.
  struct Prefix {
    std::uint32_t row_or_first_part;
    std::uint32_t parts;
  };

  SharedArray<Range> ranges;               // ascending by start; the first starts at 0
  SharedArray<Prefix> prefixes;            // 65,536 of them
  SharedArray<std::uint32_t> part_owners;  // a row, kNoRow or kSearchFrom + r
  SharedArray<CodeId> code_of_row;         // each row's country code, so an owner needs no table
};

BlockIndex BuildBlockIndex(std::span<const AddressBlock> rows);

// The parts of BuildBlockIndex, so that they can be built side by side, and the code index,
// which needs only the ranges, beside the rest: the ranges of `rows`, each row's code, and the
// index over those.
//
// The ranges are made known to `feed`, if any, as they are found, so that the tables over them
// can be built while the sweep goes on (see BlockPrefixes).
FreshVector<BlockIndex::Range> BlockRangesOf(std::span<const AddressBlock> rows,
                                             ItemFeed<BlockIndex::Range>* feed = nullptr);
// The same sweep taking every block one by one, for tests and benchmarks to hold its faster
// way against.
FreshVector<BlockIndex::Range> BlockRangesOneByOne(std::span<const AddressBlock> rows);
FreshVector<CodeId> CodesOfRows(std::span<const AddressBlock> rows);
BlockIndex BlockIndexOver(SharedArray<BlockIndex::Range> ranges, SharedArray<CodeId> code_of_row);

// The prefix table and the parts of a block index, built from its ranges as they come: each
// Take is given all the ranges so far and cuts the prefixes they decide. The same tables as
// BlockIndexOver, however the ranges come.
class BlockPrefixes {
 public:
  // Room for the parts that about `ranges` ranges cut, reserved but not touched.
  explicit BlockPrefixes(std::size_t ranges);

  void Take(std::span<const BlockIndex::Range> ranges, bool last);

  // The index over all the ranges taken, `ranges`.
  BlockIndex Finish(SharedArray<BlockIndex::Range> ranges, SharedArray<CodeId> code_of_row) &&;

 private:
  PrefixCuts cuts_;
  FreshVector<BlockIndex::Prefix> prefixes_;
  FreshVector<std::uint32_t> part_owners_;
};

// How many addresses no block holds.
std::uint64_t UnheldAddressCount(const BlockIndex& index);

// The owner of `address` among the ranges from `first` on; for the parts that need a search.
std::uint32_t SearchRanges(const BlockIndex& index, std::uint32_t first, std::uint32_t address);

// The row that owns `address`, or kNoRow.
inline std::uint32_t OwnerRow(const BlockIndex& index, std::uint32_t address) {
  const BlockIndex::Prefix prefix = index.prefixes[address >> 16];
  if (prefix.parts == 0) {
    return prefix.row_or_first_part;
  }
  const std::uint32_t owner =
      index.part_owners[prefix.row_or_first_part + (((address & 0xFFFFU) * prefix.parts) >> 16)];
  // One comparison for kSearchFrom <= owner < kNoRow, so that a range no block holds costs no
  // mispredicted branch.
  if (owner - BlockIndex::kSearchFrom < BlockIndex::kNoRow - BlockIndex::kSearchFrom) [[unlikely]] {
    return SearchRanges(index, owner - BlockIndex::kSearchFrom, address);
  }
  return owner;
}

// The owner with `row` (which may be kNoRow) and its code.
inline BlockIndex::Owner OwnerOfRow(const BlockIndex& index, std::uint32_t row) {
  return {row, row == BlockIndex::kNoRow ? CodeId{0} : index.code_of_row[row]};
}

// The owner of `address`.
inline BlockIndex::Owner FindOwner(const BlockIndex& index, std::uint32_t address) {
  return OwnerOfRow(index, OwnerRow(index, address));
}

// The owners of many addresses at once (owners[i] for addresses[i]; the spans are of equal
// size). Independent searches then wait for memory together instead of one after another.
void FindOwners(const BlockIndex& index, std::span<const std::uint32_t> addresses,
                std::span<BlockIndex::Owner> owners);

// The row of the first block (in table order) that holds `address`, if any.
inline std::optional<std::size_t> FindBlock(const BlockIndex& index, std::uint32_t address) {
  const std::uint32_t row = OwnerRow(index, address);
  if (row == BlockIndex::kNoRow) {
    return std::nullopt;
  }
  return row;
}

}  // namespace zorvik
