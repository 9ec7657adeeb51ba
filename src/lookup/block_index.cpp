#include "lookup/block_index.hpp"

#include <algorithm>
#include <queue>

namespace zorvik {
namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

struct Interval {
  std::uint64_t first;
  std::uint64_t end;  // one past the last address
  std::uint32_t row;
};

void AppendRange(BlockIndex& index, std::uint64_t start, std::uint32_t row) {
  if (!index.range_row.empty() && index.range_row.back() == row) {
    return;  // the same owner goes on
  }
  index.range_start.push_back(static_cast<std::uint32_t>(start));
  index.range_row.push_back(row);
}

void BuildPrefixTable(BlockIndex& index) {
  index.first_range_of_prefix.resize((std::size_t{1} << 16) + 1);
  std::uint32_t range = 0;
  for (std::uint64_t prefix = 0; prefix < (std::uint64_t{1} << 16); ++prefix) {
    const std::uint64_t first_address = prefix << 16;
    while (range + 1 < index.range_start.size() && index.range_start[range + 1] <= first_address) {
      ++range;
    }
    index.first_range_of_prefix[prefix] = range;
  }
  index.first_range_of_prefix.back() = static_cast<std::uint32_t>(index.range_start.size() - 1);
}

}  // namespace

BlockIndex BuildBlockIndex(std::span<const AddressBlock> rows) {
  std::vector<Interval> intervals;
  intervals.reserve(rows.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    intervals.push_back({rows[row].start, std::uint64_t{rows[row].start} + rows[row].value,
                         static_cast<std::uint32_t>(row)});
  }
  std::sort(intervals.begin(), intervals.end(), [](const Interval& a, const Interval& b) {
    return a.first != b.first ? a.first < b.first : a.row < b.row;
  });

  // Sweep the address space; among the blocks that hold the current address, the lowest row
  // owns it. Blocks that have ended are dropped lazily when they reach the top of the heap.
  const auto lower_row_first = [](const Interval& a, const Interval& b) { return a.row > b.row; };
  std::priority_queue<Interval, std::vector<Interval>, decltype(lower_row_first)> active(
      lower_row_first);
  BlockIndex index;
  std::size_t next = 0;
  std::uint64_t position = 0;
  while (position < kAddressSpace) {
    while (next < intervals.size() && intervals[next].first <= position) {
      active.push(intervals[next++]);
    }
    while (!active.empty() && active.top().end <= position) {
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
    position = std::min(active.top().end, next_start);
  }
  BuildPrefixTable(index);
  return index;
}

}  // namespace zorvik
