// The ANSI code page decides how data files read on Windows. tools/test-windows runs these
// tests once under code page 932 and once under 1252, and names the one each run is for.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/country_table.hpp"
#include "data/decoded_lines.hpp"
#include "decoded_lines.hpp"

namespace zorvik {
namespace {

using testing::DecodedLines;

TEST(AnsiCodePage, IsTheOneThisRunIsFor) {
  const char* expected = std::getenv("ZORVIK_EXPECTED_CODE_PAGE");
  if (expected == nullptr) {
    GTEST_SKIP() << "ZORVIK_EXPECTED_CODE_PAGE names no code page; this one is " << GetACP();
  }
  EXPECT_EQ(std::to_string(GetACP()), expected);
}

// Bytes that CP932 reads as Japanese read as Western European text under 1252; the five bytes
// that 1252 leaves unassigned read as the C1 controls of the same number, as Windows maps them.
TEST(AnsiCodePage, Cp1252ReadsAsWindowsMapsIt) {
  if (GetACP() != 1252) {
    GTEST_SKIP() << "the ANSI code page here is " << GetACP();
  }
  EXPECT_EQ(
      DecodedLines("\x93\xfa\x96\x7b\tJP\r\nEspa\xf1"
                   "a\tES\r\n\x80 \x81\x8d\x8f\x90\x9d \x9f"),
      (std::vector<std::string>{"“ú–{\tJP", "España\tES", "€ \u0081\u008d\u008f\u0090\u009d Ÿ"}));
  // A UTF-8 file reads as UTF-8 whatever the code page.
  EXPECT_EQ(DecodedLines("\xef\xbb\xbf日本\tJP"), std::vector<std::string>{"日本\tJP"});
}

// The country file that ships with the program, as Japanese Windows reads it and as another
// code page does: the codes are ASCII and every line is a row either way.
TEST(AnsiCodePage, ShippedCountryFileReadsUnderEitherCodePage) {
  const auto loaded = LoadCountryTable(ZORVIK_COUNTRY_FILE);
  ASSERT_TRUE(loaded.has_value()) << Describe(loaded.error());
  EXPECT_EQ(loaded->report.skipped_count, 0U);
  EXPECT_GT(loaded->table.rows.size(), 250U);
  if (GetACP() == 932) {
    EXPECT_EQ(CountryNameOf(loaded->table, "JP"), "日本");
    EXPECT_EQ(CountryNameOf(loaded->table, "ZZ"), "未割り振り・予約済み");
  } else {
    EXPECT_NE(CountryNameOf(loaded->table, "JP"), "");
  }
}

}  // namespace
}  // namespace zorvik
