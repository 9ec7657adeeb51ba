/*
 * Splits an inclusive address range into runs of one owner, read from an index's sorted range
 * table. The two PiecesOf overloads share one template and differ in the address type and in the
 * highest address, which closes the table's last range.
 */
#include "lookup/partition_pieces.hpp"

#include <algorithm>
#include <limits>

namespace zorvik {
namespace {

std::uint32_t Before(std::uint32_t address) { return address - 1; }

// When the low half is 0 the step borrows from the high half: high 5, low 0 becomes high 4 with
// all low bits set.
Ipv6Address Before(Ipv6Address address) {
  return address.low == 0 ? Ipv6Address{address.high - 1, ~std::uint64_t{0}}
                          : Ipv6Address{address.high, address.low - 1};
}

// Both indexes keep their ranges as a start and an owner, ascending, the first at address 0.
template <typename Address, typename Range>
std::vector<Piece<Address>> PiecesOfRanges(const SharedArray<Range>& ranges, Address first,
                                           Address last, Address last_address) {
  std::vector<Piece<Address>> pieces;
  // upper_bound finds the first range that starts after `first`, so the one before it holds
  // `first`. With starts 0, 10 and 20, a `first` of 10 finds 20 and steps back to 10. The range at
  // address 0 ensures there is one to step back to.
  auto range = std::upper_bound(ranges.begin(), ranges.end(), first,
                                [](Address value, const Range& r) { return value < r.start; }) -
               1;
  for (; range != ranges.end() && range->start <= last; ++range) {
    // A range stores no end, so it runs to just before its successor's start.
    const Address end = range + 1 == ranges.end() ? last_address : Before(range[1].start);
    pieces.push_back({std::max(range->start, first), std::min(end, last), range->row});
  }
  return pieces;
}

}  // namespace

std::vector<Piece<std::uint32_t>> PiecesOf(const BlockIndex& index, std::uint32_t first,
                                           std::uint32_t last) {
  return PiecesOfRanges(index.ranges, first, last, std::numeric_limits<std::uint32_t>::max());
}

std::vector<Piece<Ipv6Address>> PiecesOf(const Ipv6Index& index, Ipv6Address first,
                                         Ipv6Address last) {
  return PiecesOfRanges(index.ranges, first, last, kLastIpv6Address);
}

}  // namespace zorvik
