/*
 * Builds the enlarged table by appending shifted copies of the rows, with each start clamped to
 * fit its block.
 */
#include "overlapping_copies.hpp"

#include <algorithm>

namespace zorvik::bench {

std::vector<AddressBlock> OverlappingCopies(std::span<const AddressBlock> rows, int copies,
                                            std::uint32_t shift) {
  constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
  std::vector<AddressBlock> table;
  table.reserve(rows.size() * static_cast<std::size_t>(copies));
  for (int copy = 0; copy < copies; ++copy) {
    const std::uint64_t offset = std::uint64_t{shift} * static_cast<std::uint64_t>(copy);
    for (AddressBlock block : rows) {
      // The sum is 64-bit so it cannot wrap: 0xFFFFFF00 plus 65536 with value 256 is held at
      // 0xFFFFFF00.
      block.start = static_cast<std::uint32_t>(
          std::min(std::uint64_t{block.start} + offset, kAddressSpace - block.value));
      table.push_back(block);
    }
  }
  return table;
}

}  // namespace zorvik::bench
