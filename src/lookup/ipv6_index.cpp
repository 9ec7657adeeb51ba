#include "lookup/ipv6_index.hpp"

#include <algorithm>
#include <bit>
#include <functional>
#include <numeric>
#include <queue>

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

// The `bits` (1 to 32) bits of `address` that follow its first `from` (from + bits <= 128).
std::uint64_t BitsAt(Ipv6Address address, int from, int bits) {
  std::uint64_t word = 0;
  if (from >= 64) {
    word = address.low << (from - 64);
  } else if (from == 0) {
    word = address.high;
  } else {
    word = address.high << from | address.low >> (64 - from);
  }
  return word >> (64 - bits);
}

Ipv6Address Next(Ipv6Address address) {
  return address.low == ~std::uint64_t{0} ? Ipv6Address{address.high + 1, 0}
                                          : Ipv6Address{address.high, address.low + 1};
}

// `value` shifted left by `shift` (0 to 127) bits, as an address.
Ipv6Address Shifted(std::uint64_t value, int shift) {
  if (shift >= 64) {
    return {value << (shift - 64), 0};
  }
  return {shift == 0 ? 0 : value >> (64 - shift), value << shift};
}

Ipv6Address Plus(Ipv6Address a, Ipv6Address b) {
  const std::uint64_t low = a.low + b.low;
  return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

int TrailingZeros(Ipv6Address address) {
  return address.low != 0 ? std::countr_zero(address.low) : 64 + std::countr_zero(address.high);
}

void AppendRange(std::vector<Ipv6Index::Range>& ranges, Ipv6Address start, std::uint32_t row) {
  if (!ranges.empty() && ranges.back().row == row) {
    return;  // the same owner goes on
  }
  ranges.push_back({start, row});
}

// Sweeps the address space in order of the blocks' starts; among the blocks that hold the
// current address, the lowest row owns it. Blocks that have ended leave the heap when they
// reach its top, so each block is pushed and popped once.
std::vector<Ipv6Index::Range> Partition(std::span<const Ipv6Block> rows) {
  std::vector<std::uint32_t> by_start(rows.size());
  std::iota(by_start.begin(), by_start.end(), 0U);
  std::stable_sort(by_start.begin(), by_start.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return rows[a].start < rows[b].start; });
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> active;
  std::vector<Ipv6Index::Range> ranges;
  ranges.reserve(2 * rows.size() + 1);  // each block starts at most two ranges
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
      AppendRange(ranges, position, Ipv6Index::kNoRow);
      if (next == by_start.size()) {
        break;
      }
      position = rows[by_start[next]].start;
      continue;
    }
    const std::uint32_t owner = active.top();
    AppendRange(ranges, position, owner);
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
  std::vector<Ipv6Index::Range> ranges;
  std::vector<std::uint32_t> entries;
  std::vector<Ipv6Index::Node> nodes;
};

// Builds the tree in two passes over the ranges: the first only counts the nodes and entries,
// so that the second fills them in arrays of their final size. Grown node by node, the entries
// were copied into fresh memory at every doubling, which took more time than filling them.
class TreeBuilder {
 public:
  explicit TreeBuilder(BuiltIndex& index) : index_(index) {}

  void BuildRoot() {
    Fill(0, 0, kRootBits, Ipv6Address{}, 0);
    index_.entries.resize(entry_count_);
    index_.nodes.reserve(node_count_);
    counting_ = false;
    entry_count_ = std::size_t{1} << kRootBits;
    node_count_ = 0;
    Fill(0, 0, kRootBits, Ipv6Address{}, 0);
  }

 private:
  // Fills the node's entries; `owner` is the range that holds the node's first address. A run
  // of parts that lie wholly in one range is filled at once, so the work follows the range
  // starts in the node rather than its parts.
  void Fill(std::size_t first_entry, int from, int bits, Ipv6Address prefix, std::size_t owner) {
    const std::vector<Ipv6Index::Range>& ranges = index_.ranges;
    const int part_bits = 128 - from - bits;
    const Ipv6Address node_host = HostBitsOf(from);
    const Ipv6Address node_last{prefix.high | node_host.high, prefix.low | node_host.low};
    const Ipv6Address host = HostBitsOf(from + bits);
    const std::uint64_t parts = std::uint64_t{1} << bits;
    std::size_t range = owner;
    std::uint64_t part = 0;
    while (part < parts) {
      const Ipv6Address part_start = Plus(prefix, Shifted(part, part_bits));
      const Ipv6Address part_last{part_start.high | host.high, part_start.low | host.low};
      while (range + 1 < ranges.size() && ranges[range + 1].start <= part_start) {
        ++range;
      }
      std::size_t end = range + 1;
      while (end < ranges.size() && ranges[end].start <= part_last) {
        ++end;
      }
      if (end != range + 1) {
        const std::uint32_t entry = Child(from + bits, part_start, range, end);
        if (!counting_) {
          index_.entries[first_entry + part] = entry;
        }
        ++part;
        continue;
      }
      const std::uint64_t next_part =
          range + 1 < ranges.size() && ranges[range + 1].start <= node_last
              ? BitsAt(ranges[range + 1].start, from, bits)
              : parts;
      if (!counting_) {
        const auto begin = index_.entries.begin() + static_cast<std::ptrdiff_t>(first_entry + part);
        std::fill(begin, begin + static_cast<std::ptrdiff_t>(next_part - part), ranges[range].row);
      }
      part = next_part;
    }
  }

  // The entry for a part of `from` bits whose first address `range` holds and in which the
  // ranges before `end` start.
  std::uint32_t Child(int from, Ipv6Address prefix, std::size_t range, std::size_t end) {
    const std::size_t starts = end - range - 1;
    if (starts == 1) {
      return Ipv6Index::kSplitAt + static_cast<std::uint32_t>(range);
    }
    if (from >= kDeepestNode) {
      return Ipv6Index::kSearchFrom + static_cast<std::uint32_t>(range);
    }
    int aligned = 128 - from;
    for (std::size_t i = range + 1; i < end; ++i) {
      aligned = std::min(aligned, TrailingZeros(index_.ranges[i].start));
    }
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
  BuiltIndex index;
  index.ranges = Partition(rows);
  TreeBuilder(index).BuildRoot();
  std::vector<CodeId> code_of_row;
  code_of_row.reserve(rows.size());
  for (const Ipv6Block& block : rows) {
    code_of_row.push_back(block.cc);
  }
  return {SharedArray(std::move(index.ranges)), SharedArray(std::move(index.entries)),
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
