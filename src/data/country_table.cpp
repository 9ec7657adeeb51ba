#include "data/country_table.hpp"

#include "base/fields.hpp"
#include "data/data_file_reader.hpp"

namespace zorvik {

Expected<LoadedCountries, LoadError> LoadCountryTable(const std::filesystem::path& path) {
  auto reader = DataFileReader::Open(path);
  if (!reader) {
    return Unexpected(reader.error());
  }
  LoadedCountries loaded;
  loaded.report.path = path;
  std::string_view line;
  while (reader->Next(line)) {
    if (reader->line_number() == 1) {
      loaded.report.KeepFirstLine(line);
    }
    const Fields fields = SplitFields(line, '\t');
    if (fields.count < 2) {
      loaded.report.Skip(reader->line_number(), "fewer than two fields");
      continue;
    }
    loaded.table.first_row_of_code.try_emplace(std::string(fields[2]), loaded.table.rows.size());
    loaded.table.rows.push_back({std::string(fields[1]), std::string(fields[2])});
  }
  if (auto error = reader->error()) {
    return Unexpected(*error);
  }
  loaded.report.lines = reader->line_number();
  loaded.report.rows = loaded.table.rows.size();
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
