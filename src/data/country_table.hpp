#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/expected.hpp"
#include "data/file_report.hpp"
#include "data/load_error.hpp"

namespace zorvik {

// One line of the country file.
struct CountryEntry {
  std::string Name;  // field 1, shown to the user as it stands
  std::string Code;  // field 2, compared exactly with a block's country code
};

struct CountryTable {
  std::vector<CountryEntry> rows;  // in file order
  // The first row of each code, so that a code listed twice finds the row nearer the top.
  std::unordered_map<std::string, std::size_t> first_row_of_code;
};

struct LoadedCountries {
  CountryTable table;
  FileReport report;
};

// Reads a TAB-separated country file. Lines with fewer than two fields are skipped and reported;
// a file without any other line is an error.
Expected<LoadedCountries, LoadError> LoadCountryTable(const std::filesystem::path& path);

// The first row whose code equals `code` exactly, if any.
std::optional<std::size_t> CountryRowOf(const CountryTable& table, std::string_view code);

// The name of the first row whose code equals `code` exactly (case-sensitive, nothing trimmed),
// or the empty text when no row has it.
std::string_view CountryNameOf(const CountryTable& table, std::string_view code);

}  // namespace zorvik
