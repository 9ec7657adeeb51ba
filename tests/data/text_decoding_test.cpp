/*
 * Checks how raw file bytes become UTF-8 lines and how those lines split into fields. The table of
 * cases and the two named decoding tests pass their bytes through the DecodedLines helper, while
 * the last test calls SplitFields on plain literals. Input that opens with EF BB BF is expected to
 * decode as UTF-8 and other input as CP932, with U+FFFD in place of what has no character.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fields.hpp"
#include "code_page.hpp"
#include "decoded_lines.hpp"

namespace zorvik {
namespace {

using testing::DecodedLines;

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesUtf8Lines) {
  // The skip goes by the name's prefix, so a case that needs CP932 must have a name that starts
  // with "Cp932".
  if (std::string_view(GetParam().name).starts_with("Cp932")) {
    ZORVIK_SKIP_UNLESS_CP932();
  }
  EXPECT_EQ(DecodedLines(GetParam().bytes), GetParam().lines);
}

// A broken pair must not swallow what follows: 93 before CR LF gives one U+FFFD and the line still
// ends, and 81 20 gives U+FFFD and keeps the space.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decoding,
    ::testing::Values(
        DecodeCase{"Ascii", "JP|ipv4\r\n", {"JP|ipv4"}},
        DecodeCase{"Cp932Kanji", "\x93\xfa\x96\x7b\tJP\r\n", {"日本\tJP"}},
        DecodeCase{
            "Cp932SecondByteIsPipe", "\x83\x7c\x81\x5b\x83\x89\x83\x93\x83\x68", {"ポーランド"}},
        DecodeCase{"Cp932HalfWidthKatakana", "\xb1\xc4\xde\xda\xbd", {"ｱﾄﾞﾚｽ"}},
        DecodeCase{"Cp932BackslashAndTilde", "\x5c\x7e", {"\\~"}},
        DecodeCase{"Utf8AfterByteOrderMark", "\xef\xbb\xbf日本\tJP\nx", {"日本\tJP", "x"}},
        DecodeCase{"InvalidUtf8BecomesReplacement",
                   "\xef\xbb\xbf"
                   "a\xff"
                   "b",
                   {"a\xef\xbf\xbd"
                    "b"}},
        DecodeCase{"Cp932CutOffAtFileEnd", "ok\n\x93", {"ok", "\xef\xbf\xbd"}},
        DecodeCase{"Cp932LeadByteBeforeLineEnd", "\x93\r\nx", {"\xef\xbf\xbd", "x"}},
        DecodeCase{"Cp932InvalidTrailByte", "\x81\x20z", {"\xef\xbf\xbd z"}},
        // Bytes that are neither a character nor a lead byte; a lead byte of an empty row.
        DecodeCase{
            "Cp932UnassignedBytes",
            "\x80|\xa0|\xfd|\xfe|\xff|\x85\x40",
            {"\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd@"}},
        // NEC and IBM extensions, the characters Microsoft maps apart from Shift_JIS, and the
        // user-defined area, which maps to private use.
        DecodeCase{"Cp932MicrosoftRows",
                   "\x87\x40\xfa\x40\x81\x5f\x81\x60\x81\x61\x81\x7c\xf0\x40",
                   {"①ⅰ＼～∥－\xee\x80\x80"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decoding, ByteOrderMarkCountsOnlyAtTheStart) {
  const auto lines = DecodedLines("a\n\xef\xbb\xbf");
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NE(lines[1], "");  // read as CP932 text, not dropped as a mark
}

TEST(Decoding, PipeInsideACharacterDoesNotSplitAField) {
  ZORVIK_SKIP_UNLESS_CP932();
  // The first 7c is the second byte of ポ and the second is a separator; split before decoding,
  // these bytes would give three fields instead of two.
  const auto lines = DecodedLines("\x83\x7c|JP");  // "ポ|JP"
  ASSERT_EQ(lines.size(), 1U);
  const Fields fields = SplitFields(lines[0], '|');
  ASSERT_EQ(fields.count, 2U);
  EXPECT_EQ(fields[1], "ポ");
  EXPECT_EQ(fields[2], "JP");
}

TEST(Fields, SplitAsTheDataFormatsSay) {
  EXPECT_EQ(SplitFields("", '|').count, 0U);
  EXPECT_EQ(SplitFields("abc", '|').count, 1U);
  // Three separators make four fields, empty ones included, and fields are numbered from 1. Only
  // empty text has no fields at all.
  const Fields fields = SplitFields("a||b|", '|');
  ASSERT_EQ(fields.count, 4U);
  EXPECT_EQ(fields[1], "a");
  EXPECT_EQ(fields[2], "");
  EXPECT_EQ(fields[3], "b");
  EXPECT_EQ(fields[4], "");
  EXPECT_EQ(fields[5], "");  // past the last field
}

}  // namespace
}  // namespace zorvik
