#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"

namespace zorvik {

// A line that was read but could not become a row.
struct SkippedLine {
  std::size_t line = 0;
  std::string reason;
};

// The counts a registry file gives of itself: its version line's count of records and its
// IPv4 summary line's count, where it has them.
struct StatedCounts {
  std::optional<std::uint64_t> records;
  std::optional<std::uint64_t> ipv4;
};

// What loading one data file gave.
struct FileReport {
  static constexpr std::size_t kKeptSkips = 100;  // enough to report; the count is always exact

  std::filesystem::path path;
  std::size_t lines = 0;
  std::size_t rows = 0;  // of a registry file, its IPv4 rows
  std::size_t skipped_count = 0;
  std::vector<SkippedLine> skipped;  // the first kKeptSkips of them, in file order
  std::string first_line;            // the start of the file's first line, to tell what the file is

  // Registry files only.
  std::size_t registry_lines = 0;  // lines of the file's registry: its version line and the
                                   // lines whose field 1 is its word
  std::size_t records = 0;         // the registry's records of every kind (ipv4, ipv6, asn)
  std::size_t ipv4_records = 0;    // its IPv4 records, rows and skipped lines alike
  std::size_t ipv6_rows = 0;
  std::size_t asn_rows = 0;
  StatedCounts stated;

  // A file cut off in the middle holds fewer IPv4 records than its summary line says.
  [[nodiscard]] bool Ipv4CountDiffers() const {
    return stated.ipv4.has_value() && *stated.ipv4 != ipv4_records;
  }
  [[nodiscard]] bool RecordCountDiffers() const {
    return stated.records.has_value() && *stated.records != records;
  }

  static constexpr std::size_t kFirstLineLength = 80;

  void KeepFirstLine(std::string_view line) { first_line = Utf8Prefix(line, kFirstLineLength); }

  void Skip(std::size_t line, std::string reason) {
    ++skipped_count;
    if (skipped.size() < kKeptSkips) {
      skipped.push_back({line, std::move(reason)});
    }
  }
};

}  // namespace zorvik
