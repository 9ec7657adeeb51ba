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

// Asks for memory that will be read soon; a hint only.
inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

void AppendRange(BlockIndex& index, std::uint64_t start, std::uint32_t row, CodeId cc) {
  if (!index.ranges.empty() && index.ranges.back().row == row) {
    return;  // the same owner goes on
  }
  index.ranges.push_back({static_cast<std::uint32_t>(start), row, cc});
}

void BuildBuckets(BlockIndex& index) {
  constexpr std::uint64_t kPrefixes = std::uint64_t{1} << 16;
  index.buckets.resize(kPrefixes);
  std::uint32_t range = 0;
  const auto last_range = static_cast<std::uint32_t>(index.ranges.size() - 1);
  for (std::uint64_t prefix = 0; prefix < kPrefixes; ++prefix) {
    const std::uint64_t first_address = prefix << 16;
    const std::uint64_t next_prefix = first_address + (std::uint64_t{1} << 16);
    while (range < last_range && index.ranges[range + 1].start <= first_address) {
      ++range;
    }
    std::uint32_t last = range;
    while (last < last_range && index.ranges[last + 1].start < next_prefix) {
      ++last;
    }
    const BlockIndex::Range& owner = index.ranges[range];
    index.buckets[prefix] = {range, last, {owner.row, owner.cc}};
  }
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
  index.ranges.reserve(2 * intervals.size() + 1);  // each block starts at most two ranges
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
  BuildBuckets(index);
  return index;
}

void FindOwners(const BlockIndex& index, std::span<const std::uint32_t> addresses,
                std::span<BlockIndex::Owner> owners) {
  constexpr std::size_t kGroup = 16;
  for (std::size_t group = 0; group < addresses.size(); group += kGroup) {
    const std::size_t end = std::min(addresses.size(), group + kGroup);
    for (std::size_t i = group; i < end; ++i) {
      Prefetch(&index.buckets[addresses[i] >> 16]);
    }
    for (std::size_t i = group; i < end; ++i) {
      const BlockIndex::Bucket& bucket = index.buckets[addresses[i] >> 16];
      if (bucket.first_range != bucket.last_range) {
        Prefetch(&index.ranges[bucket.first_range]);
      }
    }
    for (std::size_t i = group; i < end; ++i) {
      owners[i] = FindOwner(index, addresses[i]);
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
