// Any bytes as a data file: the raw lines, and the lines decoded to UTF-8.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ascii.hpp"
#include "base/line_splitter.hpp"
#include "checks.hpp"
#include "data/decoded_lines.hpp"
#include "data/file_access.hpp"
#include "fuzz_file.hpp"

namespace {

using zorvik::fuzz::Require;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool HasLineEnd(std::string_view line) { return line.find_first_of("\r\n") != line.npos; }

// Small pieces, so that cuts often fall near CR LF pairs, as loading on several threads cuts.
void CheckRawLines(std::string_view bytes, const std::vector<std::string_view>& expected) {
  const std::size_t piece_size = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 19;
  std::size_t count = 0;
  for (const std::string_view piece : zorvik::CutAtLineStarts(bytes, piece_size)) {
    zorvik::LineSplitter lines(piece);
    std::string_view line;
    while (lines.Next(line)) {
      Require(count < expected.size(), "no more lines than the bytes hold");
      Require(!HasLineEnd(line), "a raw line holds no CR or LF");
      Require(line == expected[count], "a raw line is the bytes between two line ends");
      ++count;
    }
  }
  Require(count == expected.size(), "every line is read");
}

// The byte-order mark is not text: the lines are those of the bytes after it, so a file of
// the mark alone holds none, as an empty file holds none.
void CheckDecodedLines(std::string_view bytes) {
  zorvik::fuzz::FuzzFile file(bytes);
  const auto read = zorvik::ReadDataFile(file.path());
  Require(read.has_value(), "the file is read");
  Require(*read == bytes, "the file is read whole");
  auto reader = zorvik::DecodedLines::OfFile(*read);
  const bool utf8 = bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark;
  const auto expected =
      zorvik::fuzz::ReferenceLines(utf8 ? bytes.substr(kByteOrderMark.size()) : bytes);
  std::string_view line;
  std::size_t count = 0;
  while (reader.Next(line)) {
    Require(count < expected.size(), "no more decoded lines than raw lines");
    Require(!HasLineEnd(line), "a decoded line holds no CR or LF");
    Require(zorvik::fuzz::IsValidUtf8(line), "a decoded line is valid UTF-8");
    const std::string_view raw = expected[count];
    if (zorvik::IsAscii(raw) || (utf8 && zorvik::fuzz::IsValidUtf8(raw))) {
      Require(line == raw, "text that is already UTF-8 is kept as it is");
    }
    ++count;
  }
  Require(count == expected.size(), "every line is decoded");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckRawLines(bytes, zorvik::fuzz::ReferenceLines(bytes));
  CheckDecodedLines(bytes);
  return 0;
}
