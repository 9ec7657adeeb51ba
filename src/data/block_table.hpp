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
  // Fields 6 and 7 (date and status), kept only to show where an answer comes from: their
  // text lies in BlockTable::details, the date first, each cut to kMaxDetail bytes.
  std::uint8_t date_length = 0;
  std::uint8_t status_length = 0;
  std::uint32_t details = 0;
};

struct BlockTable {
  std::vector<AddressBlock> rows;  // in load order: registries in order, each in file order
  std::vector<std::string> codes;  // each distinct country code once, indexed by CodeId
  std::unordered_map<std::string, CodeId> code_ids;
  std::string details;  // the date and status texts of all rows, one after another

  static constexpr std::size_t kMaxDetail = 64;

  [[nodiscard]] std::string_view CodeOf(const AddressBlock& block) const { return codes[block.cc]; }
  [[nodiscard]] std::string_view DateOf(const AddressBlock& block) const {
    return std::string_view(details).substr(block.details, block.date_length);
  }
  [[nodiscard]] std::string_view StatusOf(const AddressBlock& block) const {
    return std::string_view(details).substr(block.details + block.date_length, block.status_length);
  }
  CodeId IdOfCode(std::string_view code);
};

// Appends the IPv4 blocks of one registry file to `table`. A line becomes a row when its field
// 1 is the registry's word, its field 2 is not "*" and its field 3 is "ipv4"; such a line that
// cannot become a block is skipped and reported with its reason.
Expected<FileReport, LoadError> LoadRegistryFile(const std::filesystem::path& path,
                                                 std::size_t registry, BlockTable& table);

}  // namespace zorvik
