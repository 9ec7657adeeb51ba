/*
 * Checks that lines of a name, a tab and a code become rows that can be found by code. Load writes
 * the bytes to a file and parses it with LoadCountryTable; the tests then ask CountryNameOf for
 * names and read the report for line counts and skips. A code that has no row gives an empty name,
 * not an error.
 */
#include "data/country_table.hpp"

#include <gtest/gtest.h>

#include <string>

#include "code_page.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::TestFolder;

LoadedCountries Load(std::string_view bytes) {
  const TestFolder folder;
  auto loaded = LoadCountryTable(folder.Write("cc.vorn", bytes));
  EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : Describe(loaded.error()));
  return std::move(loaded).value();
}

TEST(CountryTable, FindsNamesByExactCode) {
  // The Poland row holds CP932 bytes, which can be compared with UTF-8 text only where that code
  // page can be decoded.
  ZORVIK_SKIP_UNLESS_CP932();
  const auto loaded = Load(
      "Japan\tJP\r\n"
      "Nippon\tJP\r\n"  // listed twice: the row nearer the top wins
      "United States\tUS\tignored third field\r\n"
      "\x83\x7c\x81\x5b\x83\x89\x83\x93\x83\x68 (Poland)\tPL\r\n");
  // A code must match exactly: lower case, a space on either side or the text of a third field
  // finds nothing.
  const struct {
    std::string_view code;
    std::string_view name;
  } cases[] = {
      {"JP", "Japan"},
      {"US", "United States"},
      {"PL", "ポーランド (Poland)"},
      {"jp", ""},
      {" JP", ""},
      {"JP ", ""},
      {"ignored third field", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountryNameOf(loaded.table, c.code), c.name) << "code '" << c.code << "'";
  }
}

TEST(CountryTable, EmptyCodeFindsARowWithAnEmptyCode) {
  // The tab alone makes two fields, the second of them empty, so the line is a row and not a skip.
  const auto loaded = Load("Japan\tJP\r\nUnknown\t\r\n");
  EXPECT_EQ(CountryNameOf(loaded.table, ""), "Unknown");
}

TEST(CountryTable, LinesWithFewerThanTwoFieldsAreSkippedAndReported) {
  const auto loaded = Load("Japan\tJP\r\n\r\nno tab here\r\nFrance\tFR\r\n");
  EXPECT_EQ(loaded.table.rows.size(), 2U);
  EXPECT_EQ(CountryNameOf(loaded.table, "FR"), "France");
  EXPECT_EQ(loaded.report.lines, 4U);
  EXPECT_EQ(loaded.report.rows, 2U);
  ASSERT_EQ(loaded.report.skipped_count, 2U);
  EXPECT_EQ(loaded.report.skipped[0].line, 2U);
  EXPECT_EQ(loaded.report.skipped[1].line, 3U);
  EXPECT_EQ(loaded.report.skipped[1].reason, "fewer than two fields");
}

TEST(CountryTable, LfLineEndsGiveOneRowPerLine) {
  const auto loaded = Load("Japan\tJP\nFrance\tFR\n");
  EXPECT_EQ(CountryNameOf(loaded.table, "JP"), "Japan");
  EXPECT_EQ(CountryNameOf(loaded.table, "FR"), "France");
}

TEST(CountryTable, HoldsEveryLineHoweverMany) {
  std::string file;
  for (int i = 0; i < 1000; ++i) {
    file += "Country " + std::to_string(i) + "\tC" + std::to_string(i) + "\r\n";
  }
  const auto loaded = Load(file);
  EXPECT_EQ(loaded.table.rows.size(), 1000U);
  // C400 is the 401st row and C999 the last, so the lookup has to reach beyond the first 400 rows.
  EXPECT_EQ(CountryNameOf(loaded.table, "C400"), "Country 400");
  EXPECT_EQ(CountryNameOf(loaded.table, "C999"), "Country 999");
}

}  // namespace
}  // namespace zorvik
