#include "cli/chunk_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "temp_files.hpp"

namespace zorvik {
namespace {

using testing::FileHolding;
using testing::TempFile;

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// On random inputs and read sizes: chunks of whole lines, of bounded size, that give every
// line in order, whole where it is short and at least its kept start where it is long.
TEST(ChunkReader, GivesEveryLineInBoundedChunks) {
  constexpr std::size_t kLongestKept = 10;
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    std::string input;
    const int line_count = static_cast<int>(random() % 12);
    for (int i = 0; i < line_count; ++i) {
      // Mostly short lines, some far past the limit and past several reads.
      const std::size_t length = random() % 4 == 0 ? random() % 80 : random() % 14;
      for (std::size_t j = 0; j < length; ++j) {
        input += static_cast<char>('a' + random() % 3);
      }
      if (i + 1 < line_count || random() % 2 == 0) {
        input += '\n';
      }
    }
    const std::size_t chunk_size = 1 + random() % 16;
    // Smaller reads for the first chunks, growing to the chunk size, or none.
    const std::size_t first_chunk_size = random() % (chunk_size + 1);
    const TempFile file = FileHolding(input);
    ChunkReader reader(file.get(), kLongestKept, chunk_size, first_chunk_size);
    std::string storage;
    std::string all;
    bool ended_without_line_end = false;
    while (const auto next = reader.Next(storage)) {
      const std::string_view chunk = *next;
      ASSERT_FALSE(ended_without_line_end) << "only the last chunk can lack a line end";
      ASSERT_FALSE(chunk.empty());
      ASSERT_LE(chunk.size(), kLongestKept + chunk_size);
      ended_without_line_end = chunk.back() != '\n';
      all += chunk;
    }
    EXPECT_EQ(reader.read_error(), 0);
    const std::vector<std::string_view> expected = LinesOf(input);
    const std::vector<std::string_view> got = LinesOf(all);
    ASSERT_EQ(got.size(), expected.size()) << input;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(expected[i].substr(0, got[i].size()), got[i]) << "line " << i << " of " << input;
      EXPECT_GE(got[i].size(), std::min(expected[i].size(), kLongestKept))
          << "line " << i << " of " << input;
    }
  }
}

}  // namespace
}  // namespace zorvik
