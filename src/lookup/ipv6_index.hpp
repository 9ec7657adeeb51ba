#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/ipv6_address.hpp"
#include "base/shared_array.hpp"
#include "data/block_table.hpp"
#include "lookup/block_index.hpp"

namespace zorvik {

// The IPv6 address space cut into disjoint ranges, each owned by the lowest row of the table
// that holds it (or by no row), with a tree of tables over them that answers a search in a few
// memory reads. The root table has an entry for each /16 prefix; an entry that holds the start
// of more than one range points to a node, a table over its prefix cut into equal parts as fine
// as the range starts in it need (within a bound, as for IPv4), and so on down. Parts that still
// hold a few range starts, or lie past the first 64 bits, search the ranges.
//
// Row numbers must stay below 2^30: the entry values above that mark nodes and searches.
struct Ipv6Index {
  static constexpr std::uint32_t kNoRow = BlockIndex::kNoRow;
  static constexpr std::uint32_t kNode = 0x40000000U;        // kNode + n: look in node n
  static constexpr std::uint32_t kSearchFrom = 0x80000000U;  // kSearchFrom + r: search from range r

  struct Range {
    Ipv6Address start;
    std::uint32_t row;
  };

  // A table of 2^bits entries from `first_entry` on, one for each part of a prefix of `from`
  // bits, indexed by the address's bits from `from` on.
  struct Node {
    std::uint32_t first_entry;
    std::uint8_t from;
    std::uint8_t bits;
  };

  SharedArray<Range> ranges;           // ascending by start; the first starts at ::
  SharedArray<std::uint32_t> entries;  // the root's 65,536 first, then the nodes'
  SharedArray<Node> nodes;
  SharedArray<CodeId> code_of_row;
};

Ipv6Index BuildIpv6Index(std::span<const Ipv6Block> rows);

// The `bits` (1 to 32) bits of `address` that follow its first `from` (from + bits <= 128).
inline std::uint64_t BitsAt(Ipv6Address address, int from, int bits) {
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

// The owner of `address` among the ranges from `first` on.
std::uint32_t SearchRanges(const Ipv6Index& index, std::uint32_t first, Ipv6Address address);

// The row that owns `address`, or kNoRow.
inline std::uint32_t OwnerRow(const Ipv6Index& index, Ipv6Address address) {
  std::uint32_t entry = index.entries[address.high >> 48];
  while (entry >= Ipv6Index::kNode) {
    if (entry >= Ipv6Index::kSearchFrom) {
      return entry == Ipv6Index::kNoRow
                 ? entry
                 : SearchRanges(index, entry - Ipv6Index::kSearchFrom, address);
    }
    const Ipv6Index::Node node = index.nodes[entry - Ipv6Index::kNode];
    entry = index.entries[node.first_entry + BitsAt(address, node.from, node.bits)];
  }
  return entry;
}

// The owners of many addresses at once (owners[i] for addresses[i]; the spans are of equal size).
void FindOwners(const Ipv6Index& index, std::span<const Ipv6Address> addresses,
                std::span<BlockIndex::Owner> owners);

}  // namespace zorvik
