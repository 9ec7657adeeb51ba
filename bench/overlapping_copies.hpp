#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "data/block_table.hpp"

namespace zorvik::bench {

// `copies` copies of `rows` one after another, copy k with every start moved up by k * shift
// (and down again where that would run a block past the end of the address space), so that
// the copies overlap each other without coinciding: a table that grows by copies, with every
// address held by several rows, for timing how the index build grows with the table.
std::vector<AddressBlock> OverlappingCopies(std::span<const AddressBlock> rows, int copies,
                                            std::uint32_t shift);

}  // namespace zorvik::bench
