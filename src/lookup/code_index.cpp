#include "lookup/code_index.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <span>
#include <vector>

namespace zorvik {
namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::size_t kPrefixes = std::size_t{1} << 16;
// A prefix is cut at most this many times more finely than it has ranges, as in the block
// index, which keeps the parts in proportion to the ranges whatever the data.
constexpr std::uint64_t kMostPartsPerRange = 16;
// Part numbers above the width of the prefix entry's bits do not fit.
constexpr std::size_t kMostParts = std::size_t{1} << (31 - CodeIndex::kPartBitsWidth);

// A range of the addresses of one code (or kNoCode), up to the next one's start.
struct CodeRange {
  std::uint32_t start;
  std::uint32_t code;
};

// The block index's ranges with their rows' codes, neighbours of one code joined; none when a
// code does not fit.
template <typename CodeOfRow>
std::optional<std::vector<CodeRange>> RangesByCode(std::span<const BlockIndex::Range> block_ranges,
                                                   CodeOfRow code_of_row) {
  std::vector<CodeRange> ranges;
  ranges.reserve(block_ranges.size());
  for (const BlockIndex::Range& range : block_ranges) {
    const std::uint32_t code =
        range.row == BlockIndex::kNoRow ? CodeIndex::kNoCode : code_of_row(range.row);
    if (range.row != BlockIndex::kNoRow && code >= CodeIndex::kNoCode) {
      return std::nullopt;
    }
    if (ranges.empty() || ranges.back().code != code) {
      ranges.push_back({range.start, code});
    }
  }
  return ranges;
}

// How finely each prefix with range starts inside it is cut: as fine as their coarsest
// alignment needs, within the bound. The entries of the others are left at kWhole. The number
// of parts, or none when it does not fit.
std::optional<std::size_t> CutPrefixes(const std::vector<CodeRange>& ranges,
                                       std::vector<std::uint32_t>& prefixes) {
  std::vector<std::uint32_t> starts(kPrefixes, 0);
  std::vector<std::uint8_t> aligned_bits(kPrefixes, 16);
  for (const CodeRange& range : ranges) {
    if ((range.start & 0xFFFFU) != 0) {
      ++starts[range.start >> 16];
      std::uint8_t& bits = aligned_bits[range.start >> 16];
      bits = std::min(bits, static_cast<std::uint8_t>(std::countr_zero(range.start)));
    }
  }
  std::size_t part_count = 0;
  for (std::size_t prefix = 0; prefix < kPrefixes; ++prefix) {
    if (starts[prefix] == 0) {
      prefixes[prefix] = CodeIndex::kWhole;
      continue;
    }
    const int bound_bits =
        std::countr_zero(std::bit_floor(kMostPartsPerRange * (starts[prefix] + 1)));
    const int part_bits = std::min(16 - aligned_bits[prefix], bound_bits);
    if (part_count + (std::size_t{1} << part_bits) > kMostParts) {
      return std::nullopt;
    }
    prefixes[prefix] =
        static_cast<std::uint32_t>(part_count << CodeIndex::kPartBitsWidth | part_bits);
    part_count += std::size_t{1} << part_bits;
  }
  return part_count;
}

template <typename CodeOfRow>
CodeIndex BuildOver(std::span<const BlockIndex::Range> block_ranges, CodeOfRow code_of_row,
                    std::size_t codes) {
  if (codes > CodeIndex::kNoCode || block_ranges.empty()) {
    return {};
  }
  auto by_code = RangesByCode(block_ranges, code_of_row);
  if (!by_code) {
    return {};
  }
  std::vector<CodeRange>& ranges = *by_code;
  std::vector<std::uint32_t> prefixes(kPrefixes);
  const auto part_count = CutPrefixes(ranges, prefixes);
  if (!part_count) {
    return {};
  }
  std::vector<std::uint16_t> parts(*part_count);
  // Each range owns the prefixes it covers whole and the parts it covers whole in the prefixes
  // it only meets; a part that it starts inside of is left to the block index.
  for (std::size_t range = 0; range < ranges.size(); ++range) {
    const std::uint64_t start = ranges[range].start;
    const std::uint64_t end = range + 1 < ranges.size() ? ranges[range + 1].start : kAddressSpace;
    const auto code = static_cast<std::uint16_t>(ranges[range].code);
    for (std::uint64_t prefix = start >> 16; prefix <= (end - 1) >> 16; ++prefix) {
      std::uint32_t& entry = prefixes[prefix];
      if ((entry & CodeIndex::kWhole) != 0) {
        entry = CodeIndex::kWhole | code;
        continue;
      }
      std::uint16_t* const owners = parts.data() + (entry >> CodeIndex::kPartBitsWidth);
      const int shift = 16 - static_cast<int>(entry & CodeIndex::kPartBitsMask);
      const std::uint64_t within_part = (std::uint64_t{1} << shift) - 1;
      const std::uint64_t low = prefix << 16;
      const std::uint64_t from = std::max(start, low) - low;
      const std::uint64_t to = std::min(end, low + 0x10000U) - low;
      const std::uint64_t first_whole = (from + within_part) >> shift;
      const std::uint64_t end_whole = to >> shift;
      if (first_whole < end_whole) {
        std::fill(owners + first_whole, owners + end_whole, code);
      }
      if ((from & within_part) != 0) {
        owners[from >> shift] = CodeIndex::kAskRows;
      }
    }
  }
  return {SharedArray(std::move(prefixes)), SharedArray(std::move(parts))};
}

}  // namespace

CodeIndex BuildCodeIndex(const BlockIndex& index, std::size_t codes) {
  return BuildOver(
      index.ranges.span(), [&](std::uint32_t row) { return index.code_of_row[row]; }, codes);
}

CodeIndex BuildCodeIndex(std::span<const BlockIndex::Range> ranges,
                         std::span<const AddressBlock> rows, std::size_t codes) {
  return BuildOver(
      ranges, [&](std::uint32_t row) { return rows[row].cc; }, codes);
}

}  // namespace zorvik
