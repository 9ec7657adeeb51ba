#include "lookup/block_index.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <queue>
#include <utility>

namespace zorvik {
namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

struct Interval {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t row;

  [[nodiscard]] std::uint64_t end() const { return std::uint64_t{last} + 1; }
};

bool StartsBefore(const Interval& a, const Interval& b) { return a.first < b.first; }

// A stable two-pass radix sort on the 32-bit start, for tables in no particular order.
void RadixSortByStart(std::vector<Interval>& intervals) {
  std::vector<Interval> sorted(intervals.size());
  for (const int shift : {0, 16}) {
    std::vector<std::size_t> offset((std::size_t{1} << 16) + 1, 0);
    for (const Interval& interval : intervals) {
      ++offset[((interval.first >> shift) & 0xFFFFU) + 1];
    }
    for (std::size_t digit = 1; digit < offset.size(); ++digit) {
      offset[digit] += offset[digit - 1];
    }
    for (const Interval& interval : intervals) {
      sorted[offset[(interval.first >> shift) & 0xFFFFU]++] = interval;
    }
    intervals.swap(sorted);
  }
}

// Sorts by start, keeping table order among equal starts. The registries publish their files
// in address order, so the table is usually a few sorted runs: merging them is cheapest.
void SortByStart(std::vector<Interval>& intervals) {
  constexpr std::size_t kMostRunsToMerge = 16;
  std::vector<std::size_t> run_begin = {0};
  for (std::size_t i = 1; i < intervals.size() && run_begin.size() <= kMostRunsToMerge; ++i) {
    if (StartsBefore(intervals[i], intervals[i - 1])) {
      run_begin.push_back(i);
    }
  }
  if (run_begin.size() > kMostRunsToMerge) {
    RadixSortByStart(intervals);
    return;
  }
  run_begin.push_back(intervals.size());
  // Merge neighbouring runs pairwise until one is left; inplace_merge is stable.
  while (run_begin.size() > 2) {
    std::vector<std::size_t> merged = {0};
    for (std::size_t run = 0; run + 2 < run_begin.size(); run += 2) {
      std::inplace_merge(intervals.begin() + static_cast<std::ptrdiff_t>(run_begin[run]),
                         intervals.begin() + static_cast<std::ptrdiff_t>(run_begin[run + 1]),
                         intervals.begin() + static_cast<std::ptrdiff_t>(run_begin[run + 2]),
                         StartsBefore);
      merged.push_back(run_begin[run + 2]);
    }
    if (merged.back() != intervals.size()) {
      merged.push_back(intervals.size());
    }
    run_begin.swap(merged);
  }
}

// Asks for memory that will be read soon; a hint only.
inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

void AppendRange(BlockIndex& index, std::uint64_t start, std::uint32_t row) {
  if (!index.ranges.empty() && index.ranges.back().row == row) {
    return;  // the same owner goes on
  }
  index.ranges.push_back({static_cast<std::uint32_t>(start), row});
}

constexpr std::uint64_t kPrefixes = std::uint64_t{1} << 16;
constexpr std::uint64_t kPrefixSize = std::uint64_t{1} << 16;
// A prefix is cut at most this many times more finely than it has ranges, which keeps the
// part owners in proportion to the table whatever the data; parts beyond that are searched.
constexpr std::uint64_t kMostPartsPerRange = 16;

// Gives each part of the prefix at `low`, which the ranges first to end - 1 meet, its owner,
// or the range to search from when a range starts inside the part.
void FillParts(BlockIndex& index, std::uint64_t low, std::size_t first, std::size_t end) {
  const BlockIndex::Prefix prefix = index.prefixes[low >> 16];
  std::uint32_t* const owners = index.part_owners.data() + prefix.row_or_first_part;
  // Parts are powers of two in size: shifts and masks, not divisions.
  const int part_bits = 16 - std::countr_zero(prefix.parts);
  const std::uint64_t within_part = (std::uint64_t{1} << part_bits) - 1;
  std::uint64_t searched_part = kPrefixSize;  // none yet
  for (std::size_t range = first; range < end; ++range) {
    // The range's addresses in the prefix, counted from the prefix's first address.
    const std::uint64_t from = range == first ? 0 : index.ranges[range].start - low;
    const std::uint64_t to = range + 1 < end ? index.ranges[range + 1].start - low : kPrefixSize;
    const std::uint64_t first_whole = (from + within_part) >> part_bits;
    const std::uint64_t end_whole = to >> part_bits;
    if (first_whole < end_whole) {
      std::fill(owners + first_whole, owners + end_whole, index.ranges[range].row);
    }
    // The range before holds the first address of the part this range starts inside of.
    if ((from & within_part) != 0 && from >> part_bits != searched_part) {
      searched_part = from >> part_bits;
      owners[searched_part] = BlockIndex::kSearchFrom + static_cast<std::uint32_t>(range - 1);
    }
  }
}

// Calls visit(low, first, end) for each /16 prefix: its first address and the ranges that meet
// it, first to end - 1.
template <typename Visit>
void ForEachPrefix(const std::vector<BlockIndex::Range>& ranges, Visit visit) {
  std::size_t first = 0;  // the range that holds the prefix's first address
  for (std::uint64_t prefix = 0; prefix < kPrefixes; ++prefix) {
    const std::uint64_t low = prefix << 16;
    while (first + 1 < ranges.size() && ranges[first + 1].start <= low) {
      ++first;
    }
    std::size_t end = first + 1;
    while (end < ranges.size() && ranges[end].start < low + kPrefixSize) {
      ++end;
    }
    visit(low, first, end);
  }
}

// Decides how finely each prefix is cut, then fills the parts; the parts' memory is taken once.
void BuildPrefixes(BlockIndex& index) {
  index.prefixes.resize(kPrefixes);
  std::size_t part_count = 0;
  ForEachPrefix(index.ranges, [&](std::uint64_t low, std::size_t first, std::size_t end) {
    BlockIndex::Prefix& prefix = index.prefixes[low >> 16];
    if (end == first + 1) {
      prefix = {index.ranges[first].row, 0};
      return;
    }
    // As fine as the coarsest alignment of the range starts inside the prefix needs.
    int aligned_bits = 16;
    for (std::size_t range = first + 1; range < end; ++range) {
      aligned_bits = std::min(aligned_bits, std::countr_zero(index.ranges[range].start));
    }
    const std::uint64_t needed = kPrefixSize >> aligned_bits;
    const std::uint64_t bound = std::bit_floor(kMostPartsPerRange * (end - first));
    const std::uint64_t parts = std::min(needed, bound);
    prefix = {static_cast<std::uint32_t>(part_count), static_cast<std::uint32_t>(parts)};
    part_count += parts;
  });
  index.part_owners.resize(part_count);
  ForEachPrefix(index.ranges, [&](std::uint64_t low, std::size_t first, std::size_t end) {
    if (end != first + 1) {
      FillParts(index, low, first, end);
    }
  });
}

}  // namespace

std::uint32_t SearchRanges(const BlockIndex& index, std::uint32_t first, std::uint32_t address) {
  const auto starts_after = [](std::uint32_t value, const BlockIndex::Range& range) {
    return value < range.start;
  };
  // A part rarely holds more than a few range starts: step through those, then search the rest.
  auto range = index.ranges.begin() + first;
  constexpr int kSteps = 8;
  for (int step = 0; step < kSteps; ++step) {
    if (range + 1 == index.ranges.end() || range[1].start > address) {
      return range->row;
    }
    ++range;
  }
  return (std::upper_bound(range, index.ranges.end(), address, starts_after) - 1)->row;
}

BlockIndex BuildBlockIndex(std::span<const AddressBlock> rows) {
  std::vector<Interval> intervals;
  intervals.reserve(rows.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    intervals.push_back({rows[row].start, rows[row].start + (rows[row].value - 1),
                         static_cast<std::uint32_t>(row)});
  }
  SortByStart(intervals);

  // Sweep the address space; among the blocks that hold the current address, the lowest row
  // owns it. Blocks that have ended are dropped lazily when they reach the top of the heap.
  const auto lower_row_first = [](const Interval& a, const Interval& b) { return a.row > b.row; };
  std::priority_queue<Interval, std::vector<Interval>, decltype(lower_row_first)> active(
      lower_row_first);
  BlockIndex index;
  index.ranges.reserve(2 * intervals.size() + 1);  // each block starts at most two ranges
  std::size_t next = 0;
  std::uint64_t position = 0;
  while (position < kAddressSpace) {
    // Most blocks overlap no other: take those without the heap.
    if (active.empty() && next < intervals.size()) {
      const Interval& block = intervals[next];
      if (block.first > position) {
        AppendRange(index, position, BlockIndex::kNoRow);
        position = block.first;
      }
      if (next + 1 == intervals.size() || intervals[next + 1].first > block.last) {
        AppendRange(index, position, block.row);
        position = block.end();
        ++next;
        continue;
      }
    }
    while (next < intervals.size() && intervals[next].first <= position) {
      active.push(intervals[next++]);
    }
    while (!active.empty() && active.top().end() <= position) {
      active.pop();
    }
    const std::uint64_t next_start =
        next < intervals.size() ? intervals[next].first : kAddressSpace;
    if (active.empty()) {
      AppendRange(index, position, BlockIndex::kNoRow);
      position = next_start;
      continue;
    }
    AppendRange(index, position, active.top().row);
    position = std::min(active.top().end(), next_start);
  }
  BuildPrefixes(index);
  index.code_of_row.reserve(rows.size());
  for (const AddressBlock& block : rows) {
    index.code_of_row.push_back(block.cc);
  }
  return index;
}

void FindOwners(const BlockIndex& index, std::span<const std::uint32_t> addresses,
                std::span<BlockIndex::Owner> owners) {
  constexpr std::size_t kGroup = 16;
  for (std::size_t group = 0; group < addresses.size(); group += kGroup) {
    const std::size_t end = std::min(addresses.size(), group + kGroup);
    for (std::size_t i = group; i < end; ++i) {
      owners[i].row = OwnerRow(index, addresses[i]);
      if (owners[i].row != BlockIndex::kNoRow) {
        Prefetch(&index.code_of_row[owners[i].row]);
      }
    }
    for (std::size_t i = group; i < end; ++i) {
      owners[i].cc =
          owners[i].row == BlockIndex::kNoRow ? CodeId{0} : index.code_of_row[owners[i].row];
    }
  }
}

std::uint64_t UnheldAddressCount(const BlockIndex& index) {
  std::uint64_t unheld = 0;
  for (std::size_t i = 0; i < index.ranges.size(); ++i) {
    if (index.ranges[i].row == BlockIndex::kNoRow) {
      const std::uint64_t end =
          i + 1 < index.ranges.size() ? index.ranges[i + 1].start : kAddressSpace;
      unheld += end - index.ranges[i].start;
    }
  }
  return unheld;
}

}  // namespace zorvik
