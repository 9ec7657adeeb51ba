#include "linear_scan.hpp"

#include <array>

#include "base/dotted_address.hpp"

namespace zorvik::bench {
namespace {

using Octets = std::array<std::uint32_t, 4>;

Octets OctetsOf(std::uint32_t address) {
  return {address >> 24, (address >> 16) & 255, (address >> 8) & 255, address & 255};
}

// The largest power of two not above `value`, as a prefix mask, found the old way: one bit at
// a time from the top. `value` is at least 1, so the loop ends.
std::uint32_t MaskOf(std::uint32_t value) {
  std::uint32_t half = 0x80000000U;
  std::uint32_t mask = 0x80000000U;
  do {
    half /= 2;
    mask += half;
  } while (half > value);
  return mask;
}

}  // namespace

TextBlockTable ToTextTable(std::span<const AddressBlock> rows) {
  TextBlockTable table;
  table.start.reserve(rows.size());
  table.value.reserve(rows.size());
  for (const AddressBlock& row : rows) {
    table.start.push_back(FormatDottedAddress(row.start));
    table.value.push_back(row.value);
  }
  return table;
}

std::optional<std::size_t> LinearScan(const TextBlockTable& table, std::uint32_t address) {
  const Octets ipn = OctetsOf(address);
  for (std::size_t row = 0; row < table.start.size(); ++row) {
    const auto start = ParseDottedAddress(table.start[row]);
    if (!start) {
      continue;  // a start that is not an address matches nothing
    }
    const Octets stn = OctetsOf(*start);
    const Octets mask = OctetsOf(MaskOf(table.value[row]));
    bool match = true;
    for (std::size_t k = 0; k < 4; ++k) {
      match = match && (ipn[k] & mask[k]) == (stn[k] & mask[k]);
    }
    if (match) {
      return row;
    }
  }
  return std::nullopt;
}

}  // namespace zorvik::bench
