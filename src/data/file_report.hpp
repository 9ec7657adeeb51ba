#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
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

  void Skip(std::size_t line, std::string reason) {
    ++skipped_count;
    if (skipped.size() < kKeptSkips) {
      skipped.push_back({line, std::move(reason)});
    }
  }
};

}  // namespace zorvik
