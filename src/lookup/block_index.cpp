#include "lookup/block_index.hpp"

#include <algorithm>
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

void AppendRange(BlockIndex& index, std::uint64_t start, std::uint32_t row, CodeId cc) {
  if (!index.ranges.empty() && index.ranges.back().row == row) {
    return;  // the same owner goes on
  }
  index.ranges.push_back({static_cast<std::uint32_t>(start), row, cc});
}

void BuildPrefixTable(BlockIndex& index) {
  index.first_range_of_prefix.resize((std::size_t{1} << 16) + 1);
  std::uint32_t range = 0;
  for (std::uint64_t prefix = 0; prefix < (std::uint64_t{1} << 16); ++prefix) {
    const std::uint64_t first_address = prefix << 16;
    while (range + 1 < index.ranges.size() && index.ranges[range + 1].start <= first_address) {
      ++range;
    }
    index.first_range_of_prefix[prefix] = range;
  }
  index.first_range_of_prefix.back() = static_cast<std::uint32_t>(index.ranges.size() - 1);
}

}  // namespace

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
  std::size_t next = 0;
  std::uint64_t position = 0;
  while (position < kAddressSpace) {
    // Most blocks overlap no other: take those without the heap.
    if (active.empty() && next < intervals.size()) {
      const Interval& block = intervals[next];
      if (block.first > position) {
        AppendRange(index, position, BlockIndex::kNoRow, 0);
        position = block.first;
      }
      if (next + 1 == intervals.size() || intervals[next + 1].first > block.last) {
        AppendRange(index, position, block.row, rows[block.row].cc);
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
      AppendRange(index, position, BlockIndex::kNoRow, 0);
      position = next_start;
      continue;
    }
    AppendRange(index, position, active.top().row, rows[active.top().row].cc);
    position = std::min(active.top().end(), next_start);
  }
  BuildPrefixTable(index);
  return index;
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
