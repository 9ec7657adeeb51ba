#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/fresh_memory.hpp"
#include "base/shared_array.hpp"
#include "lookup/block_index.hpp"
#include "lookup/prefix_cuts.hpp"

namespace zorvik {

// The country code of every IPv4 address without its row: the block index's ranges with the
// rows replaced by their codes and neighbours of one code joined, cut as the block index cuts
// them, over a table of the /16 prefixes and parts of 16 bits, small enough to stay in the
// cache. An answer with a code and a name reads this; the row, for --explain, the block index.
//
// A part that more than one range starts in is left to the block index, which searches it: its
// ranges are not kept here. Built only while the codes fit its 16-bit entries; when they do
// not, it is empty and answers come from the block index.
struct CodeIndex {
  // A code (below kNoCode), kNoCode for an address no block holds, or kAskRows: the block
  // index knows the owner.
  static constexpr std::uint16_t kNoCode = 0xFFFE;
  static constexpr std::uint16_t kAskRows = 0xFFFF;
  // A prefix entry kWhole | code: the prefix lies in one range. Otherwise its parts begin at
  // part (entry >> kPartBitsWidth), and there are 2^(entry & kPartBitsMask) of them.
  static constexpr std::uint32_t kWhole = 0x80000000U;
  static constexpr int kPartBitsWidth = 5;
  static constexpr std::uint32_t kPartBitsMask = (1U << kPartBitsWidth) - 1;

  SharedArray<std::uint32_t> prefixes;  // 65,536 of them, or none
  SharedArray<std::uint16_t> parts;
};

// The code index over `index`, whose codes are below `codes`; empty when they do not fit.
CodeIndex BuildCodeIndex(const BlockIndex& index, std::size_t codes);

// The same from the block index's ranges alone (see BlockRangesOf) and the rows they name, so
// that it can be built while the rest of the block index is.
CodeIndex BuildCodeIndex(std::span<const BlockIndex::Range> ranges,
                         std::span<const AddressBlock> rows, std::size_t codes);

// The code index built from the block index's ranges as they come (see BlockPrefixes): each Take
// is given all the ranges so far. The same as BuildCodeIndex, however the ranges come.
class CodeIndexBuilder {
 public:
  // Over the ranges of `rows` (about `ranges` of them), whose codes are below `codes`.
  CodeIndexBuilder(std::span<const AddressBlock> rows, std::size_t codes, std::size_t ranges);
  // Over the ranges of `index`, with its rows' codes.
  CodeIndexBuilder(const BlockIndex& index, std::size_t codes);

  void Take(std::span<const BlockIndex::Range> ranges, bool last);
  CodeIndex Finish() &&;

  // A range of the addresses of one code (or kNoCode), up to the next one's start.
  struct CodeRange {
    std::uint32_t start;
    std::uint32_t code;
  };

 private:
  [[nodiscard]] std::uint32_t CodeOfRow(std::uint32_t row) const {
    return rows_.empty() ? code_of_row_[row] : rows_[row].cc;
  }

  std::span<const AddressBlock> rows_;
  std::span<const CodeId> code_of_row_;
  bool fits_;
  std::size_t taken_ = 0;  // the block ranges turned into code ranges so far
  FreshVector<CodeRange> ranges_;
  PrefixCuts cuts_;
  FreshVector<std::uint32_t> prefixes_;
  FreshVector<std::uint16_t> parts_;
};

// The code of the row that owns `address` in `rows`, or kNoCode.
inline std::uint32_t CodeOfOwner(const BlockIndex& rows, std::uint32_t address) {
  const std::uint32_t row = OwnerRow(rows, address);
  return row == BlockIndex::kNoRow ? CodeIndex::kNoCode : rows.code_of_row[row];
}

// The same through `index`, built over `rows`, which must not be empty.
inline std::uint32_t CodeOfAddress(const CodeIndex& index, const BlockIndex& rows,
                                   std::uint32_t address) {
  const std::uint32_t prefix = index.prefixes[address >> 16];
  if ((prefix & CodeIndex::kWhole) != 0) {
    return prefix & 0xFFFFU;
  }
  const std::uint32_t part_bits = prefix & CodeIndex::kPartBitsMask;
  const std::uint32_t code =
      index
          .parts[(prefix >> CodeIndex::kPartBitsWidth) + ((address & 0xFFFFU) >> (16 - part_bits))];
  if (code == CodeIndex::kAskRows) [[unlikely]] {
    return CodeOfOwner(rows, address);
  }
  return code;
}

// Starts loading the part that CodeOfAddress reads for `address`, where the prefix is cut into
// parts, so that a pass of these over many addresses before their look-ups overlaps their
// misses. Without a branch on the prefix entry: a mispredicted one would hold up the loads that
// follow it.
inline void PrefetchCodeOf(const CodeIndex& index, std::uint32_t address) {
  const std::uint32_t prefix = index.prefixes[address >> 16];
  // All ones where the prefix is cut into parts, none where it lies in one range (then the
  // first part is fetched, to no harm).
  const std::uint32_t cut = (prefix >> 31) - 1;
  const auto within = static_cast<std::uint32_t>(
      (std::uint64_t{address & 0xFFFFU} << (prefix & CodeIndex::kPartBitsMask)) >> 16);
  __builtin_prefetch(index.parts.data() + (((prefix >> CodeIndex::kPartBitsWidth) + within) & cut));
}

}  // namespace zorvik
