// Any bytes as the country file; one without a line of a name and a code fails its load.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ascii.hpp"
#include "checks.hpp"
#include "data/country_table.hpp"
#include "fuzz_file.hpp"

using zorvik::fuzz::Require;

// Loads the bytes through a file and checks the outcome both ways: a refusal must be justified by
// the input, and a loaded table must agree with its own report, with the separate line splitter
// and with lookups by code.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const zorvik::fuzz::FuzzFile file(bytes);
  const auto loaded = zorvik::LoadCountryTable(file.path());
  if (!loaded) {
    // An ASCII line with a TAB is a name and a code whatever the encoding.
    const auto lines = zorvik::fuzz::ReferenceLines(bytes);
    Require(std::none_of(lines.begin(), lines.end(),
                         [](std::string_view line) {
                           return line.find('\t') != std::string_view::npos &&
                                  zorvik::IsAscii(line);
                         }),
            "a file with a line of a name and a code loads");
    return 0;
  }
  const zorvik::FileReport& report = loaded->report;
  const zorvik::CountryTable& table = loaded->table;
  // The splitter in checks.cpp works independently of the loader, so a disagreement over CR, LF or
  // a last line without an end shows up here.
  Require(report.lines == zorvik::fuzz::ReferenceLines(bytes).size(), "every line is counted");
  Require(report.rows <= report.lines, "no more rows than lines");
  Require(report.rows == table.rows.size(), "the report counts the rows");
  Require(report.rows + report.skipped_count == report.lines, "each line is a row or a skip");
  // The list of skips may be shorter than their count, but never longer.
  Require(report.skipped.size() <= report.skipped_count, "kept skips are counted");
  Require(zorvik::fuzz::IsValidUtf8(report.first_line), "the first line is cut at a character");
  for (std::size_t row = 0; row < table.rows.size(); ++row) {
    const zorvik::CountryEntry& entry = table.rows[row];
    Require(entry.Name.find_first_of("\t\r\n") == std::string::npos, "a name holds no TAB");
    Require(entry.Code.find_first_of("\t\r\n") == std::string::npos, "a code holds no TAB");
    Require(zorvik::fuzz::IsValidUtf8(entry.Name) && zorvik::fuzz::IsValidUtf8(entry.Code),
            "names and codes are UTF-8");
    const auto found = zorvik::CountryRowOf(table, entry.Code);
    // This must hold before the loop below, which dereferences the result and indexes rows up to
    // it.
    Require(found && *found <= row && table.rows[*found].Code == entry.Code,
            "a code finds its first row");
    // With codes JP, US, JP, the lookup for row 2 must give 0; an answer of 2 would pass the check
    // above and fail here.
    for (std::size_t before = 0; before < *found; ++before) {
      Require(table.rows[before].Code != entry.Code, "no earlier row has the code");
    }
  }
  return 0;
}
