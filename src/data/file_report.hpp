#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// A line that was read but could not become a row.
struct SkippedLine {
  std::size_t line = 0;
  std::string reason;
};

// What loading one data file gave.
struct FileReport {
  static constexpr std::size_t kKeptSkips = 100;  // enough to report; the count is always exact

  std::filesystem::path path;
  std::size_t lines = 0;
  std::size_t rows = 0;
  std::size_t skipped_count = 0;
  std::vector<SkippedLine> skipped;  // the first kKeptSkips of them, in file order
  std::string first_line;            // the start of the file's first line, to tell what the file is

  static constexpr std::size_t kFirstLineLength = 80;

  void KeepFirstLine(std::string_view line) {
    std::size_t length = std::min(line.size(), kFirstLineLength);
    // Cut at a character boundary of the UTF-8 text.
    while (length < line.size() && length > 0 &&
           (static_cast<unsigned char>(line[length]) & 0xC0) == 0x80) {
      --length;
    }
    first_line = line.substr(0, length);
  }

  void Skip(std::size_t line, std::string reason) {
    ++skipped_count;
    if (skipped.size() < kKeptSkips) {
      skipped.push_back({line, std::move(reason)});
    }
  }
};

}  // namespace zorvik
