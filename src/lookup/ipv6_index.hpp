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
// as the range starts in it need (within a bound, as for IPv4), and so on down. A part that holds
// one range start compares the address with it; parts past the first 64 bits search the ranges.
//
// Row numbers must stay below 2^29 (so that ranges, at most two for a row, stay below 2^30): the
// entry values above that mark nodes, splits and searches.
struct Ipv6Index {
  static constexpr std::uint32_t kNoRow = BlockIndex::kNoRow;
  static constexpr std::uint32_t kNode = 0x40000000U;        // kNode + n: look in node n
  static constexpr std::uint32_t kSearchFrom = 0x80000000U;  // kSearchFrom + r: search from range r
  // kSplitAt + r: range r holds the part's first address and range r + 1 starts in it, the only
  // start there; one comparison with it tells the owner, without a search's unforeseeable steps.
  static constexpr std::uint32_t kSplitAt = 0xC0000000U;

  // No padding left unset, as the kept index writes these as they lie (see AddressBlock).
  struct Range {
    Ipv6Address start;
    std::uint32_t row;
    std::uint32_t unused = 0;
  };

  // A table of 2^bits entries from `first_entry` on, one for each part of a prefix of `from`
  // bits, indexed by the address's bits from `from` on. Nodes lie within the first 64 bits
  // (from + bits <= 64), so that a step reads one word of the address with two shifts.
  struct Node {
    std::uint32_t first_entry;
    std::uint8_t from;
    std::uint8_t bits;
    std::uint16_t unused = 0;
  };

  SharedArray<Range> ranges;           // ascending by start; the first starts at ::
  SharedArray<std::uint32_t> entries;  // the root's 65,536 first, then the nodes'
  SharedArray<Node> nodes;
  SharedArray<CodeId> code_of_row;
};

Ipv6Index BuildIpv6Index(std::span<const Ipv6Block> rows);

// The owner of `address` among the ranges from `first` on.
std::uint32_t SearchRanges(const Ipv6Index& index, std::uint32_t first, Ipv6Address address);

// The owner of `address` for an entry that is a split or a search.
std::uint32_t ResolveEntry(const Ipv6Index& index, std::uint32_t entry, Ipv6Address address);

// The row that owns `address`, or kNoRow. The descent is kept to a few instructions a step: the
// searches are independent of each other, and the fewer instructions each has, the more of them
// the processor keeps in flight while their reads wait on memory.
inline std::uint32_t OwnerRow(const Ipv6Index& index, Ipv6Address address) {
  std::uint32_t entry = index.entries[address.high >> 48];
  while (entry - Ipv6Index::kNode < Ipv6Index::kSearchFrom - Ipv6Index::kNode) {
    const Ipv6Index::Node node = index.nodes[entry - Ipv6Index::kNode];
    entry = index.entries[node.first_entry + ((address.high << node.from) >> (64 - node.bits))];
  }
  // One comparison for a split or a search (kSearchFrom <= entry < kNoRow).
  if (entry - Ipv6Index::kSearchFrom < Ipv6Index::kNoRow - Ipv6Index::kSearchFrom) [[unlikely]] {
    return ResolveEntry(index, entry, address);
  }
  return entry;
}

// The owners of many addresses at once (owners[i] for addresses[i]; the spans are of equal size).
void FindOwners(const Ipv6Index& index, std::span<const Ipv6Address> addresses,
                std::span<BlockIndex::Owner> owners);

}  // namespace zorvik
