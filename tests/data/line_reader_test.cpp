/*
 * Checks that LineReader splits a file into the same lines whatever the size of its buffer.
 * ReadLines drains a reader into a vector and checks the line number and the read error on the
 * way; both the table of line-end cases and the long-line test go through it.
 */
#include "data/line_reader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "temp_files.hpp"

namespace zorvik {
namespace {

using testing::FileHolding;

// The file is declared before the reader that uses its handle, so it is destroyed after it.
std::vector<std::string> ReadLines(std::string_view bytes, std::size_t chunk_size) {
  const auto file = FileHolding(bytes);
  LineReader reader(file.get(), chunk_size);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(line)) {
    // Next assigns line anew on each call, so the text is copied out before the following one.
    lines.emplace_back(line);
    EXPECT_EQ(reader.line_number(), lines.size());
  }
  EXPECT_EQ(reader.read_error(), 0);
  return lines;
}

// The name becomes part of the test's name, where gtest allows only letters, digits and
// underscores.
struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

class LineEnds : public ::testing::TestWithParam<LineCase> {};

// Every case is read with several buffer sizes, so that line ends (a CR LF in particular) also
// fall across buffer boundaries.
TEST_P(LineEnds, SplitsAtEveryKindOfLineEnd) {
  // With a buffer of one byte, every CR LF is split between two reads; with 1 << 20 bytes, each
  // case fits in a single one.
  for (const std::size_t chunk_size : {1, 2, 3, 7, 1 << 20}) {
    EXPECT_EQ(ReadLines(GetParam().bytes, chunk_size), GetParam().lines)
        << "buffer of " << chunk_size << " bytes";
  }
}

// The case with a NUL byte passes explicit lengths, since a string built from the bare literal
// would stop at the NUL.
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

TEST(LineReader, LongLineAcrossManyBuffers) {
  // 100000 bytes fill 24 buffers of 4096 and part of a 25th, so the line has to be pieced together
  // from many reads.
  const std::string long_line(100000, 'x');
  EXPECT_EQ(ReadLines(long_line + "\r\nend", 4096), (std::vector<std::string>{long_line, "end"}));
}

}  // namespace
}  // namespace zorvik
