#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/expected.hpp"
#include "data/file_report.hpp"
#include "data/load_error.hpp"

namespace zorvik {

using CodeId = std::uint32_t;

// One IPv4 allocation: the addresses start to start + value - 1.
struct AddressBlock {
  CodeId cc = 0;              // the country code as in field 2, see BlockTable::codes
  std::uint32_t start = 0;    // field 4, converted when loading
  std::uint32_t value = 0;    // field 5: the number of addresses, 1 to 2^31 - 1
  std::uint32_t line = 0;     // the line of the registry file the block came from
  std::uint8_t registry = 0;  // index into kRegistryFiles
  // Fields 6 and 7, kept only to show where an answer comes from (see BlockTable::DateOf
  // and StatusOf).
  std::uint32_t date = 0;
  std::uint32_t status = 0;
};

struct BlockTable {
  std::vector<AddressBlock> rows;  // in load order: registries in order, each in file order
  std::vector<std::string> codes;  // each distinct country code once, indexed by CodeId
  std::unordered_map<std::string, CodeId> code_ids;
  // The distinct date and status texts, each cut to kMaxDetail bytes. A date of eight digits,
  // as nearly all are, is kept in the row as a number instead.
  std::vector<std::string> details;
  std::unordered_map<std::string, std::uint32_t> detail_ids;

  static constexpr std::size_t kMaxDetail = 64;
  static constexpr std::uint32_t kDateNumber = 0x80000000U;  // flags a date kept as a number

  [[nodiscard]] std::string_view CodeOf(const AddressBlock& block) const { return codes[block.cc]; }
  [[nodiscard]] std::string DateOf(const AddressBlock& block) const;
  [[nodiscard]] std::string_view StatusOf(const AddressBlock& block) const {
    return details[block.status];
  }
  std::uint32_t IdOfDetail(std::string_view text);
  CodeId IdOfCode(std::string_view code);
};

// Appends the rows of `part` to `table`, translating its codes and texts.
void AppendBlocks(BlockTable& table, const BlockTable& part);

// Appends the IPv4 blocks of one registry file to `table`. A line becomes a row when its field
// 1 is the registry's word, its field 2 is not "*" and its field 3 is "ipv4"; such a line that
// cannot become a block is skipped and reported with its reason.
Expected<FileReport, LoadError> LoadRegistryFile(const std::filesystem::path& path,
                                                 std::size_t registry, BlockTable& table);

}  // namespace zorvik
