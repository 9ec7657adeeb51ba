#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "data/block_table.hpp"
#include "data/file_report.hpp"

namespace zorvik {

// Turns the decoded lines of one registry's file into rows of `table`. A line becomes a row
// when its field 1 is the registry's word, its field 2 is not "*" and its field 3 is "ipv4";
// such a line that cannot become a block is skipped in `report` with its reason. Counts the
// rows in `report`; the lines are the caller's to count.
class RegistryLineLoader {
 public:
  RegistryLineLoader(std::size_t registry, BlockTable& table, FileReport& report);
  ~RegistryLineLoader();
  RegistryLineLoader(const RegistryLineLoader&) = delete;
  RegistryLineLoader& operator=(const RegistryLineLoader&) = delete;

  void Add(std::string_view line, std::size_t line_number);

  // What Add does, without its shortcut for the common shapes of line; there so that the two
  // can be compared.
  void AddByFields(std::string_view line, std::size_t line_number);

 private:
  struct Caches;

  bool AddCommonShape(std::string_view line, std::size_t line_number);
  void SetPrefix();

  std::string_view word_;
  std::uint8_t registry_;
  BlockTable& table_;
  FileReport& report_;
  std::unique_ptr<Caches> caches_;
  std::uint64_t prefix_ = 0;  // field 1 and its separator as the first bytes of a word
  std::uint64_t prefix_mask_ = 0;
};

}  // namespace zorvik
