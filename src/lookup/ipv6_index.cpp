#include "lookup/ipv6_index.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <queue>

#include "base/fresh_memory.hpp"

namespace zorvik {
namespace {

constexpr int kRootBits = 16;
// A node is cut at most this many times more finely than it has range starts, which keeps the
// entries in proportion to the table whatever the data (as for IPv4), and into at most 2^16
// parts. 64 rather than 16 lets most nodes reach their starts' alignment at once, so a search
// goes one level less deep (1.6 M entries against 0.7 M).
constexpr std::uint64_t kMostPartsPerStart = 64;
constexpr int kMostNodeBits = 16;
// Registries give no prefix longer than /64; past it, parts search instead of going deeper,
// which bounds the depth of the tree and keeps every node within the address's first word.
constexpr int kDeepestNode = 64;

Ipv6Address Next(Ipv6Address address) {
  return address.low == ~std::uint64_t{0} ? Ipv6Address{address.high + 1, 0}
                                          : Ipv6Address{address.high, address.low + 1};
}

int TrailingZeros(Ipv6Address address) {
  return address.low != 0 ? std::countr_zero(address.low) : 64 + std::countr_zero(address.high);
}

// The ranges of the partition as they are found.
struct RangeList {
  explicit RangeList(std::size_t capacity) : array(capacity) {}

  void Append(Ipv6Address start, std::uint32_t row) {
    if (size != 0 && array.items[size - 1].row == row) {
      return;  // the same owner goes on
    }
    std::construct_at(array.items + size++, Ipv6Index::Range{start, row});
  }

  FreshArray<Ipv6Index::Range> array;
  std::size_t size = 0;
};

// The rows' numbers in order of their starts, ties in table order. The registries' files each
// come sorted, one after another, so the table is a few ascending runs: merging them in pairs
// takes a pass for each doubling of the runs' length, a few passes where a sort takes many.
std::vector<std::uint32_t> ByStart(std::span<const Ipv6Block> rows) {
  std::vector<std::uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0U);
  std::vector<std::size_t> bounds{0};
  for (std::size_t row = 1; row < rows.size(); ++row) {
    if (rows[row].start < rows[row - 1].start) {
      bounds.push_back(row);
    }
  }
  bounds.push_back(rows.size());
  if (bounds.size() <= 2) {
    return order;
  }
  const auto before = [&](std::uint32_t a, std::uint32_t b) {
    return rows[a].start < rows[b].start;
  };
  std::vector<std::uint32_t> merged(rows.size());
  std::vector<std::size_t> merged_bounds;
  while (bounds.size() > 2) {
    merged_bounds.assign(1, 0);
    std::size_t run = 0;
    for (; run + 2 < bounds.size(); run += 2) {
      // std::merge takes the first run's item of two equal ones, which keeps ties in row order.
      std::merge(order.begin() + static_cast<std::ptrdiff_t>(bounds[run]),
                 order.begin() + static_cast<std::ptrdiff_t>(bounds[run + 1]),
                 order.begin() + static_cast<std::ptrdiff_t>(bounds[run + 1]),
                 order.begin() + static_cast<std::ptrdiff_t>(bounds[run + 2]),
                 merged.begin() + static_cast<std::ptrdiff_t>(bounds[run]), before);
      merged_bounds.push_back(bounds[run + 2]);
    }
    if (run + 1 < bounds.size()) {
      std::copy(order.begin() + static_cast<std::ptrdiff_t>(bounds[run]), order.end(),
                merged.begin() + static_cast<std::ptrdiff_t>(bounds[run]));
      merged_bounds.push_back(rows.size());
    }
    order.swap(merged);
    bounds.swap(merged_bounds);
  }
  return order;
}

// Sweeps the address space in order of the blocks' starts; among the blocks that hold the
// current address, the lowest row owns it. Blocks that have ended leave the heap when they
// reach its top, so each block is pushed and popped once.
RangeList Partition(std::span<const Ipv6Block> rows) {
  const std::vector<std::uint32_t> by_start = ByStart(rows);
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> active;
  RangeList ranges(2 * rows.size() + 1);  // each block starts at most two ranges
  Ipv6Address position{};
  std::size_t next = 0;
  for (;;) {
    while (next < by_start.size() && rows[by_start[next]].start <= position) {
      active.push(by_start[next++]);
    }
    while (!active.empty() && rows[active.top()].last() < position) {
      active.pop();
    }
    if (active.empty()) {
      ranges.Append(position, Ipv6Index::kNoRow);
      if (next == by_start.size()) {
        break;
      }
      position = rows[by_start[next]].start;
      continue;
    }
    const std::uint32_t owner = active.top();
    ranges.Append(position, owner);
    const Ipv6Address last = rows[owner].last();
    if (next < by_start.size() && rows[by_start[next]].start <= last) {
      position = rows[by_start[next]].start;
    } else if (last == kLastIpv6Address) {
      break;
    } else {
      position = Next(last);
    }
  }
  return ranges;
}

// The index while it is built.
struct BuiltIndex {
  std::span<const Ipv6Index::Range> ranges;
  std::uint32_t* entries = nullptr;
  std::vector<Ipv6Index::Node> nodes;
};

// Builds the tree in two passes over the ranges: the first only counts the nodes and entries,
// so that the second fills them in arrays of their final size. Grown node by node, the entries
// were copied into fresh memory at every doubling, which took more time than filling them.
class TreeBuilder {
 public:
  explicit TreeBuilder(BuiltIndex& index) : index_(index) {}

  // Counts the entries, then fills them in the array that `allocate` gives for the count, whose
  // entries must all be kNoRow: nine in ten are, so only the others are written.
  template <typename Allocate>
  void BuildRoot(Allocate allocate) {
    Fill(0, 0, kRootBits, Ipv6Address{}, 0);
    index_.entries = allocate(entry_count_);
    index_.nodes.reserve(node_count_);
    counting_ = false;
    entry_count_ = std::size_t{1} << kRootBits;
    node_count_ = 0;
    Fill(0, 0, kRootBits, Ipv6Address{}, 0);
  }

 private:
  // Fills the node's entries; `owner` is the range that holds the node's first address. A run
  // of parts that lie wholly in one range is filled at once, so the work follows the range
  // starts in the node rather than its parts. A node lies within the first 64 bits, so the
  // first word alone tells which part of it an address falls in.
  void Fill(std::size_t first_entry, int from, int bits, Ipv6Address prefix, std::size_t owner) {
    const std::span<const Ipv6Index::Range> ranges = index_.ranges;
    const int part_shift = 64 - from - bits;  // 0 to 63
    const std::uint64_t part_host = (std::uint64_t{1} << part_shift) - 1;
    const std::uint64_t node_last = prefix.high | HostBitsOf(from).high;
    const std::uint64_t parts = std::uint64_t{1} << bits;
    std::size_t range = owner;
    std::uint64_t part = 0;
    while (part < parts) {
      const std::uint64_t part_start = prefix.high | part << part_shift;
      while (range + 1 < ranges.size() &&
             (ranges[range + 1].start.high < part_start ||
              (ranges[range + 1].start.high == part_start && ranges[range + 1].start.low == 0))) {
        ++range;
      }
      // The ranges before `end` start in the part after its first address; `seen` gathers
      // their set bits, which tell how finely they are aligned.
      const std::uint64_t part_last = part_start | part_host;
      Ipv6Address seen{};
      std::size_t end = range + 1;
      while (end < ranges.size() && ranges[end].start.high <= part_last) {
        seen = {seen.high | ranges[end].start.high, seen.low | ranges[end].start.low};
        ++end;
      }
      if (end != range + 1) {
        const std::uint32_t entry = Child(from + bits, {part_start, 0}, range, end, seen);
        if (!counting_) {
          index_.entries[first_entry + part] = entry;
        }
        range = end - 1;  // holds the part's last address
        ++part;
        continue;
      }
      const std::uint64_t next_part = end < ranges.size() && ranges[end].start.high <= node_last
                                          ? (ranges[end].start.high - prefix.high) >> part_shift
                                          : parts;
      if (!counting_ && ranges[range].row != Ipv6Index::kNoRow) {
        std::fill_n(index_.entries + first_entry + part, next_part - part, ranges[range].row);
      }
      part = next_part;
    }
  }

  // The entry for a part of `from` bits whose first address `range` holds and in which the
  // ranges before `end` start, their starts' bits together `seen`.
  std::uint32_t Child(int from, Ipv6Address prefix, std::size_t range, std::size_t end,
                      Ipv6Address seen) {
    const std::size_t starts = end - range - 1;
    if (starts == 1) {
      return Ipv6Index::kSplitAt + static_cast<std::uint32_t>(range);
    }
    if (from >= kDeepestNode) {
      return Ipv6Index::kSearchFrom + static_cast<std::uint32_t>(range);
    }
    const int aligned = std::min(128 - from, TrailingZeros(seen));
    const int needed = 128 - from - aligned;
    const int bound = std::countr_zero(std::bit_floor(kMostPartsPerStart * (starts + 1)));
    const int bits = std::clamp(std::min({needed, bound, kMostNodeBits}), 1, kDeepestNode - from);
    const auto node = static_cast<std::uint32_t>(node_count_++);
    const std::size_t first_entry = entry_count_;
    entry_count_ += std::size_t{1} << bits;
    if (!counting_) {
      index_.nodes.push_back({static_cast<std::uint32_t>(first_entry),
                              static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(bits)});
    }
    Fill(first_entry, from, bits, prefix, range);
    return Ipv6Index::kNode + node;
  }

  BuiltIndex& index_;
  bool counting_ = true;
  std::size_t entry_count_ = std::size_t{1} << kRootBits;  // the root's come first
  std::size_t node_count_ = 0;
};

// The owner of `address` in a part split at the start of range `first` + 1.
std::uint32_t OwnerAtSplit(const Ipv6Index& index, std::uint32_t first, Ipv6Address address) {
  const Ipv6Index::Range* below = &index.ranges[first];
  const Ipv6Address start = below[1].start;
  // Bitwise rather than short-circuit, so that the compiler selects instead of branching: which
  // side of the start an address falls on is as good as random.
  const bool before =
      (address.high < start.high) | ((address.high == start.high) & (address.low < start.low));
  return before ? below[0].row : below[1].row;
}

}  // namespace

Ipv6Index BuildIpv6Index(std::span<const Ipv6Block> rows) {
  RangeList ranges = Partition(rows);
  BuiltIndex index;
  index.ranges = std::span<const Ipv6Index::Range>(ranges.array.items, ranges.size);
  std::optional<FreshArray<std::uint32_t>> entries;
  std::size_t entry_count = 0;
  TreeBuilder(index).BuildRoot([&](std::size_t count) {
    entry_count = count;
    std::uint32_t* const items = entries.emplace(count).items;
    // Every byte of kNoRow is set: memset writes the fresh memory faster than a loop of stores.
    static_assert(Ipv6Index::kNoRow == ~std::uint32_t{0});
    std::memset(items, 0xFF, count * sizeof(std::uint32_t));
    return items;
  });
  std::vector<CodeId> code_of_row;
  code_of_row.reserve(rows.size());
  for (const Ipv6Block& block : rows) {
    code_of_row.push_back(block.cc);
  }
  return {std::move(ranges.array).Share(ranges.size), std::move(*entries).Share(entry_count),
          SharedArray(std::move(index.nodes)), SharedArray(std::move(code_of_row))};
}

std::uint32_t SearchRanges(const Ipv6Index& index, std::uint32_t first, Ipv6Address address) {
  auto range = index.ranges.begin() + first;
  constexpr int kSteps = 8;
  for (int step = 0; step < kSteps; ++step) {
    if (range + 1 == index.ranges.end() || address < range[1].start) {
      return range->row;
    }
    ++range;
  }
  return (std::upper_bound(
              range, index.ranges.end(), address,
              [](Ipv6Address value, const Ipv6Index::Range& next) { return value < next.start; }) -
          1)
      ->row;
}

std::uint32_t ResolveEntry(const Ipv6Index& index, std::uint32_t entry, Ipv6Address address) {
  if (entry >= Ipv6Index::kSplitAt) {
    return OwnerAtSplit(index, entry - Ipv6Index::kSplitAt, address);
  }
  return SearchRanges(index, entry - Ipv6Index::kSearchFrom, address);
}

void FindOwners(const Ipv6Index& index, std::span<const Ipv6Address> addresses,
                std::span<BlockIndex::Owner> owners) {
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::uint32_t row = OwnerRow(index, addresses[i]);
    owners[i] = {row, row == Ipv6Index::kNoRow ? CodeId{0} : index.code_of_row[row]};
  }
}

}  // namespace zorvik
