#include "base/line_splitter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik {
namespace {

// The lines of the bytes, cut first into pieces of about `piece_size` bytes and each piece
// split on its own, as loading does on several threads.
std::vector<std::string> ReadLines(std::string_view bytes, std::size_t piece_size) {
  std::vector<std::string> lines;
  std::size_t total = 0;
  for (const std::string_view piece : CutAtLineStarts(bytes, piece_size)) {
    EXPECT_FALSE(piece.empty());
    total += piece.size();
    LineSplitter splitter(piece);
    std::string_view line;
    while (splitter.Next(line)) {
      lines.emplace_back(line);
    }
  }
  EXPECT_EQ(total, bytes.size());
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

class LineEnds : public ::testing::TestWithParam<LineCase> {};

// Every case is read whole and in pieces of several sizes, so that cuts fall at every offset,
// between the CR and the LF of a CR LF in particular.
TEST_P(LineEnds, SplitsAtEveryKindOfLineEnd) {
  for (const std::size_t piece_size : {0, 1, 2, 3, 7, 1 << 20}) {
    EXPECT_EQ(ReadLines(GetParam().bytes, piece_size), GetParam().lines)
        << "pieces of " << piece_size << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEnds,
    ::testing::Values(
        LineCase{"EmptyFile", "", {}}, LineCase{"NoLineEndAtAll", "abc", {"abc"}},
        LineCase{"FinalLfStartsNoLine", "abc\n", {"abc"}},
        LineCase{"FinalCrLfStartsNoLine", "a\r\nb\r\n", {"a", "b"}},
        LineCase{"LoneLfEndsALine", "a\nb\nc", {"a", "b", "c"}},
        LineCase{"LoneCrEndsALine", "a\rb\r", {"a", "b"}}, LineCase{"OnlyALineEnd", "\n", {""}},
        LineCase{"EmptyLinesInside", "a\n\nb\r\n\r\nc\r\rd", {"a", "", "b", "", "c", "", "d"}},
        LineCase{"LfThenCrIsTwoLineEnds", "a\n\rb", {"a", "", "b"}},
        LineCase{"MixedLineEnds", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        LineCase{
            "NulBytesStayInTheLine", std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineSplitter, ALineLongerThanAPieceStaysWhole) {
  const std::string long_line(100000, 'x');
  EXPECT_EQ(ReadLines(long_line + "\r\nend", 4096), (std::vector<std::string>{long_line, "end"}));
}

// Every piece but the first starts where a line starts: after an LF, or after a CR that no LF
// follows; the pieces cover the bytes without a gap and are at least the size asked for.
TEST(CutAtLineStarts, CutsOnlyWhereALineStarts) {
  const std::string bytes = "a\r\nbb\rccc\n\r\n\n\r" + std::string(700, 'd') + "\r\r\ne\r\n";
  for (std::size_t piece_size = 1; piece_size <= bytes.size() + 1; ++piece_size) {
    const auto pieces = CutAtLineStarts(bytes, piece_size);
    ASSERT_FALSE(pieces.empty());
    std::size_t begin = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      ASSERT_EQ(pieces[i].data(), bytes.data() + begin);
      if (i + 1 < pieces.size()) {
        EXPECT_GE(pieces[i].size(), piece_size);
      }
      begin += pieces[i].size();
      if (i + 1 < pieces.size()) {
        const char before = bytes[begin - 1];
        EXPECT_TRUE(before == '\n' || (before == '\r' && bytes[begin] != '\n'))
            << "pieces of " << piece_size << " cut at " << begin;
      }
    }
    EXPECT_EQ(begin, bytes.size());
  }
}

TEST(CutAtLineStarts, ALineLongerThanTheRestLeavesOnePiece) {
  EXPECT_EQ(CutAtLineStarts("ab" + std::string(1 << 18, 'x'), 16).size(), 1U);
  EXPECT_TRUE(CutAtLineStarts("", 16).empty());
}

}  // namespace
}  // namespace zorvik
