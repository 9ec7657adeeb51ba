#pragma once

#include <cstdint>
#include <vector>

#include "base/ipv6_address.hpp"
#include "lookup/block_index.hpp"
#include "lookup/ipv6_index.hpp"

namespace zorvik {

// A run of addresses with one owner (a row, or kNoRow for a gap), as much of it as lies in the
// range asked about.
template <typename Address>
struct Piece {
  Address first;
  Address last;
  std::uint32_t row;
};

// The pieces of the address space that the range `first` to `last` (first <= last) overlaps,
// in address order, each cut to the range: together they cover the range exactly, and two
// pieces side by side have different owners.
std::vector<Piece<std::uint32_t>> PiecesOf(const BlockIndex& index, std::uint32_t first,
                                           std::uint32_t last);
std::vector<Piece<Ipv6Address>> PiecesOf(const Ipv6Index& index, Ipv6Address first,
                                         Ipv6Address last);

}  // namespace zorvik
