// Any bytes as a data file: the raw lines, and the lines decoded to UTF-8.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ascii.hpp"
#include "checks.hpp"
#include "data/data_file_reader.hpp"
#include "data/line_reader.hpp"
#include "fuzz_file.hpp"

namespace {

using zorvik::fuzz::Require;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool HasLineEnd(std::string_view line) { return line.find_first_of("\r\n") != line.npos; }

// Small buffers, so that lines and CR LF pairs often straddle a refill.
void CheckRawLines(std::string_view bytes, const std::vector<std::string_view>& expected) {
  zorvik::fuzz::FuzzFile file(bytes);
  const std::size_t buffer_size = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 19;
  zorvik::LineReader reader(file.stream(), buffer_size);
  std::string_view line;
  std::size_t count = 0;
  while (reader.Next(line)) {
    Require(count < expected.size(), "no more lines than the bytes hold");
    Require(!HasLineEnd(line), "a raw line holds no CR or LF");
    Require(line == expected[count], "a raw line is the bytes between two line ends");
    ++count;
    Require(reader.line_number() == count, "line_number counts the lines returned");
  }
  Require(count == expected.size(), "every line is read");
  Require(reader.read_error() == 0, "no read error");
}

void CheckDecodedLines(std::string_view bytes, const std::vector<std::string_view>& expected) {
  zorvik::fuzz::FuzzFile file(bytes);
  auto reader = zorvik::DataFileReader::Open(file.path());
  Require(reader.has_value(), "the file opens");
  const bool utf8 = bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark;
  std::string_view line;
  std::size_t count = 0;
  while (reader->Next(line)) {
    Require(count < expected.size(), "no more decoded lines than raw lines");
    Require(!HasLineEnd(line), "a decoded line holds no CR or LF");
    Require(zorvik::fuzz::IsValidUtf8(line), "a decoded line is valid UTF-8");
    std::string_view raw = expected[count];
    if (count == 0 && utf8) {
      raw.remove_prefix(kByteOrderMark.size());
    }
    if (zorvik::IsAscii(raw) || (utf8 && zorvik::fuzz::IsValidUtf8(raw))) {
      Require(line == raw, "text that is already UTF-8 is kept as it is");
    }
    ++count;
  }
  Require(count == expected.size(), "every line is decoded");
  Require(!reader->error(), "no read error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto expected = zorvik::fuzz::ReferenceLines(bytes);
  CheckRawLines(bytes, expected);
  CheckDecodedLines(bytes, expected);
  return 0;
}
