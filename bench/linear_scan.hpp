#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/block_table.hpp"

namespace zorvik::bench {

// The block table as the old program kept it: each start as dotted text, converted only when
// a lookup examines the row.
struct TextBlockTable {
  std::vector<std::string> start;
  std::vector<std::uint32_t> value;
};

TextBlockTable ToTextTable(std::span<const AddressBlock> rows);

// The old search: walks the rows in table order, converts each row's start, derives a network
// mask from its value by halving, and stops at the first row whose masked octets equal the
// address's. Kept only to show what the index gains.
std::optional<std::size_t> LinearScan(const TextBlockTable& table, std::uint32_t address);

}  // namespace zorvik::bench
