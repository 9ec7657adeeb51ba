#include "base/byte_words.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace zorvik {
namespace {

// Bytes near every edge the word tricks rely on: the separators and line ends, zero and one
// (a match borrows from the byte above it), and bytes whose high bit is set.
const std::string kEdgeBytes =
    std::string("|\n\r\x01\x02 a0") + '\0' + "\x7c\x7d\x0b\x0c\x0e\x7f\x80\x8a\x8d\xfc\xff";

std::string RandomBytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = kEdgeBytes[random() % kEdgeBytes.size()];
  }
  return bytes;
}

// The word-at-a-time searches against plain loops, from every start to every end of many
// random texts, so that the words meet every alignment and every tail shorter than a word.
TEST(ByteWords, SearchesFindWhatAPlainLoopFinds) {
  std::mt19937 random(5);
  for (int text = 0; text < 300; ++text) {
    const std::string bytes = RandomBytes(random, random() % 40);
    const char* const base = bytes.data();
    for (std::size_t from = 0; from <= bytes.size(); ++from) {
      for (std::size_t limit = from; limit <= bytes.size(); ++limit) {
        const auto line_end =
            std::find_if(base + from, base + limit, [](char c) { return c == '\n' || c == '\r'; });
        ASSERT_EQ(byte_words::FindLineEnd(base + from, base + limit), line_end) << bytes;
        const auto field_end = std::find_if(
            base + from, base + limit, [](char c) { return c == '|' || c == '\n' || c == '\r'; });
        ASSERT_EQ(byte_words::FindFieldEnd(base + from, base + limit, '|'), field_end) << bytes;
      }
    }
  }
}

}  // namespace
}  // namespace zorvik
