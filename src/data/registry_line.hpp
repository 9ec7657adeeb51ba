#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "base/fields.hpp"
#include "data/block_table.hpp"
#include "data/file_report.hpp"

namespace zorvik {

// Whether `text` is a statistics format's version number, as field 1 of a version line holds
// it: "2" or "2.3", digits with dots between them.
bool IsVersionNumber(std::string_view text);

// Turns the decoded lines of one registry's file into rows of `table`, reading each line by
// its fields. A line becomes a row when its field 1 is the registry's word, its field 2 is not
// "*" and its field 3 is "ipv4", "ipv6" or "asn" (a row of that kind); such a line that cannot
// become a block is skipped in `report` with its reason. Counts in `report` the rows, the
// registry's lines and records, and what its version and summary lines say; the lines are the
// caller's to count.
class RegistryLineLoader {
 public:
  RegistryLineLoader(std::size_t registry, BlockTable& table, FileReport& report);

  // Reads the common shape of an IPv4 record in one pass, and any other line by its fields;
  // what either gives is what AddByFields gives.
  void Add(std::string_view line, std::size_t line_number);

  // The same for each line of `text` (see LineSplitter for where lines end), numbered from 1;
  // the common records are read without finding their lines' ends first. Gives the count of
  // lines.
  std::size_t AddLines(std::string_view text);

  // Reads the line by its fields, one at a time.
  void AddByFields(std::string_view line, std::size_t line_number);

 private:
  struct PlainRecord {
    std::string_view cc;
    std::string_view status;
    const char* status_end = nullptr;  // where the status stops: '|', a line end or the limit
    std::uint32_t start = 0;
    std::uint32_t value = 0;
    std::uint32_t date = 0;
  };
  [[nodiscard]] std::optional<PlainRecord> ReadPlainIpv4Record(const char* begin,
                                                               const char* limit) const;
  void AddPlainIpv4Record(const PlainRecord& record, std::size_t line_number);
  template <typename Block, typename Rows>
  void AddRow(Expected<Block, std::string> block, Rows& rows, std::size_t& row_count,
              std::string_view cc, std::span<const std::string_view> rest, std::size_t line_number);
  void AddSummary(std::string_view type, FieldCursor& fields);
  void AddOtherLine(std::string_view first, FieldCursor& fields);

  std::string_view word_;
  std::uint8_t registry_;
  BlockTable& table_;
  FileReport& report_;
};

}  // namespace zorvik
