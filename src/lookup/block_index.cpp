#include "lookup/block_index.hpp"

#include <algorithm>
#include <bit>
#include <queue>
#include <utility>
#include <vector>

namespace zorvik {
namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

struct Interval {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t row;

  [[nodiscard]] std::uint64_t end() const { return std::uint64_t{last} + 1; }
};

Interval IntervalOf(std::span<const AddressBlock> rows, std::size_t row) {
  return {rows[row].start, rows[row].start + (rows[row].value - 1),
          static_cast<std::uint32_t>(row)};
}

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

// The blocks of a table in ascending order of their first address (in any order among equal
// ones). The registries publish their files in address order, so a table is usually a few
// ascending runs: those are read side by side from the table itself, which needs no memory.
// Other tables are copied and sorted.
class BlocksByStart {
 public:
  explicit BlocksByStart(std::span<const AddressBlock> rows) : rows_(rows) {
    constexpr std::size_t kMostRuns = 16;
    std::size_t begin = 0;
    for (std::size_t row = 1; row <= rows.size() && runs_.size() <= kMostRuns; ++row) {
      if (row == rows.size() || rows[row].start < rows[row - 1].start) {
        runs_.push_back({begin, row});
        begin = row;
      }
    }
    if (runs_.size() > kMostRuns) {
      sorting_ = true;
      runs_.clear();
      sorted_.reserve(rows.size());
      for (std::size_t row = 0; row < rows.size(); ++row) {
        sorted_.push_back(IntervalOf(rows, row));
      }
      RadixSortByStart(sorted_);
      Advance();
      return;
    }
    Choose();
  }

  [[nodiscard]] bool empty() const { return empty_; }
  [[nodiscard]] const Interval& front() const { return front_; }

  void pop() {
    if (!sorting_) {
      ++runs_[current_].next;
    } else {
      ++next_sorted_;
    }
    Advance();
  }

 private:
  struct Run {
    std::size_t next;
    std::size_t end;
  };

  void Advance() {
    if (sorting_) {
      empty_ = next_sorted_ == sorted_.size();
      if (!empty_) {
        front_ = sorted_[next_sorted_];
      }
      return;
    }
    // Go on with the current run while its next block starts no later than every other run's:
    // runs seldom take turns, so most steps compare once.
    if (current_ < runs_.size() && runs_[current_].next < runs_[current_].end &&
        rows_[runs_[current_].next].start <= others_first_) {
      front_ = IntervalOf(rows_, runs_[current_].next);
      return;
    }
    Choose();
  }

  // Makes the run with the lowest next start the current one.
  void Choose() {
    constexpr std::uint64_t kNone = kAddressSpace;
    std::uint64_t lowest = kNone;
    std::uint64_t second = kNone;
    for (std::size_t run = 0; run < runs_.size(); ++run) {
      if (runs_[run].next == runs_[run].end) {
        continue;
      }
      const std::uint64_t start = rows_[runs_[run].next].start;
      if (start < lowest) {
        second = lowest;
        lowest = start;
        current_ = run;
      } else if (start < second) {
        second = start;
      }
    }
    empty_ = lowest == kNone;
    others_first_ = second;
    if (!empty_) {
      front_ = IntervalOf(rows_, runs_[current_].next);
    }
  }

  std::span<const AddressBlock> rows_;
  std::vector<Run> runs_;
  std::size_t current_ = 0;
  std::uint64_t others_first_ = 0;  // the lowest next start of the runs other than the current
  bool sorting_ = false;            // the table has too many runs: sorted_ is read instead
  std::vector<Interval> sorted_;
  std::size_t next_sorted_ = 0;
  Interval front_{};
  bool empty_ = true;
};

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

// Decides how finely each prefix is cut: as fine as the coarsest alignment of the range starts
// inside it needs, within the bound; and where its parts begin in part_owners.
std::size_t CutPrefixes(BlockIndex& index) {
  // Counts the range starts inside each prefix (in `parts` for now) and finds their alignment.
  std::vector<std::uint8_t> aligned_bits(kPrefixes, 16);
  for (const BlockIndex::Range& range : index.ranges) {
    if ((range.start & 0xFFFFU) != 0) {
      ++index.prefixes[range.start >> 16].parts;
      std::uint8_t& bits = aligned_bits[range.start >> 16];
      bits = std::min(bits, static_cast<std::uint8_t>(std::countr_zero(range.start)));
    }
  }
  std::size_t part_count = 0;
  for (std::size_t prefix = 0; prefix < kPrefixes; ++prefix) {
    BlockIndex::Prefix& entry = index.prefixes[prefix];
    if (entry.parts == 0) {
      continue;
    }
    const std::uint64_t needed = kPrefixSize >> aligned_bits[prefix];
    const std::uint64_t bound = std::bit_floor(kMostPartsPerRange * (entry.parts + 1));
    entry = {static_cast<std::uint32_t>(part_count),
             static_cast<std::uint32_t>(std::min(needed, bound))};
    part_count += entry.parts;
  }
  return part_count;
}

// Gives its row to each part of a cut prefix that the range holds whole, and marks the part that
// the range starts inside of, if any, to be searched from the range before, which holds that
// part's first address. `from` and `to` count from the prefix's first address.
void FillParts(BlockIndex& index, const BlockIndex::Prefix& prefix, std::size_t range,
               std::uint64_t from, std::uint64_t to) {
  std::uint32_t* const owners = index.part_owners.data() + prefix.row_or_first_part;
  // Parts are powers of two in size: shifts and masks, not divisions.
  const int part_bits = 16 - std::countr_zero(prefix.parts);
  const std::uint64_t within_part = (std::uint64_t{1} << part_bits) - 1;
  const std::uint64_t first_whole = (from + within_part) >> part_bits;
  const std::uint64_t end_whole = to >> part_bits;
  if (first_whole < end_whole) {
    std::fill(owners + first_whole, owners + end_whole, index.ranges[range].row);
  }
  if ((from & within_part) != 0) {
    const std::uint64_t part_start = from & ~within_part;
    const std::uint32_t previous_start = index.ranges[range - 1].start;
    // Only the first range that starts inside the part marks it.
    if ((previous_start & 0xFFFFU) <= part_start ||
        previous_start >> 16 != index.ranges[range].start >> 16) {
      owners[from >> part_bits] = BlockIndex::kSearchFrom + static_cast<std::uint32_t>(range - 1);
    }
  }
}

// Fills the prefix table and the parts, one range at a time: each range owns the prefixes it
// covers whole and the parts it covers whole in the prefixes it only meets.
void BuildPrefixes(BlockIndex& index) {
  index.prefixes.assign(kPrefixes, {0, 0});
  index.part_owners.resize(CutPrefixes(index));
  for (std::size_t range = 0; range < index.ranges.size(); ++range) {
    const std::uint64_t start = index.ranges[range].start;
    const std::uint64_t end =
        range + 1 < index.ranges.size() ? index.ranges[range + 1].start : kAddressSpace;
    for (std::uint64_t prefix = start >> 16; prefix <= (end - 1) >> 16; ++prefix) {
      BlockIndex::Prefix& entry = index.prefixes[prefix];
      if (entry.parts == 0) {
        entry.row_or_first_part = index.ranges[range].row;
        continue;
      }
      const std::uint64_t low = prefix << 16;
      FillParts(index, entry, range, std::max(start, low) - low,
                std::min(end, low + kPrefixSize) - low);
    }
  }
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
  BlocksByStart blocks(rows);
  // Sweep the address space; among the blocks that hold the current address, the lowest row
  // owns it. Blocks that have ended are dropped lazily when they reach the top of the heap.
  const auto lower_row_first = [](const Interval& a, const Interval& b) { return a.row > b.row; };
  std::priority_queue<Interval, std::vector<Interval>, decltype(lower_row_first)> active(
      lower_row_first);
  BlockIndex index;
  index.ranges.reserve(2 * rows.size() + 1);  // each block starts at most two ranges
  std::uint64_t position = 0;
  while (position < kAddressSpace) {
    // Most blocks overlap no other: take those without the heap.
    if (active.empty() && !blocks.empty()) {
      const Interval block = blocks.front();
      if (block.first > position) {
        AppendRange(index, position, BlockIndex::kNoRow);
        position = block.first;
      }
      blocks.pop();
      if (blocks.empty() || blocks.front().first > block.last) {
        AppendRange(index, position, block.row);
        position = block.end();
        continue;
      }
      active.push(block);
    }
    while (!blocks.empty() && blocks.front().first <= position) {
      active.push(blocks.front());
      blocks.pop();
    }
    while (!active.empty() && active.top().end() <= position) {
      active.pop();
    }
    const std::uint64_t next_start = blocks.empty() ? kAddressSpace : blocks.front().first;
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
      owners[i] = OwnerOfRow(index, owners[i].row);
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
