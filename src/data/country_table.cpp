/*
 * Reads the country file whole, decodes it line by line and keeps the first two fields of each
 * usable line as a row, with a map from a code to its first row. Lookups by code go through that
 * map. CountryNameOf returns a view into the row it finds, so the table must outlive the name and
 * stay unchanged while it is used.
 */
#include "data/country_table.hpp"

#include "base/fields.hpp"
#include "data/decoded_lines.hpp"
#include "data/file_access.hpp"

namespace zorvik {

Expected<LoadedCountries, LoadError> LoadCountryTable(const std::filesystem::path& path) {
  const auto bytes = ReadDataFile(path);
  if (!bytes) {
    return Unexpected(bytes.error());
  }
  LoadedCountries loaded;
  loaded.report.path = path;
  DecodedLines lines = DecodedLines::OfFile(*bytes);
  std::string_view line;
  while (lines.Next(line)) {
    if (lines.line_number() == 1) {
      loaded.report.KeepFirstLine(line);
    }
    const Fields fields = SplitFields(line, '\t');
    // A blank line has no fields at all, so it is skipped and reported too.
    if (fields.count < 2) {
      loaded.report.Skip(lines.line_number(), "fewer than two fields");
      continue;
    }
    // This comes before push_back, while rows.size() is still the index the new row will get.
    // try_emplace leaves an existing entry alone: for a code on rows 3 and 9 the map keeps 3.
    loaded.table.first_row_of_code.try_emplace(std::string(fields[2]), loaded.table.rows.size());
    loaded.table.rows.push_back({std::string(fields[1]), std::string(fields[2])});
  }
  loaded.report.lines = lines.line_number();
  loaded.report.rows = loaded.table.rows.size();
  if (loaded.table.rows.empty()) {
    return Unexpected(
        LoadError{path, 0, "holds no country names: no line has a name and a code, TAB-separated",
                  LoadFailureKind::kNoCountryNames});
  }
  return loaded;
}

std::optional<std::size_t> CountryRowOf(const CountryTable& table, std::string_view code) {
  const auto found = table.first_row_of_code.find(std::string(code));
  if (found == table.first_row_of_code.end()) {
    return std::nullopt;
  }
  return found->second;
}

std::string_view CountryNameOf(const CountryTable& table, std::string_view code) {
  const auto row = CountryRowOf(table, code);
  return row ? std::string_view(table.rows[*row].Name) : std::string_view{};
}

}  // namespace zorvik
