#include "cli/chunk_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "chunked_lines.hpp"
#include "temp_files.hpp"

namespace zorvik {
namespace {

using testing::ExpectTheSameLines;
using testing::FileHolding;
using testing::RandomLines;
using testing::TempFile;

// On random inputs and read sizes: chunks of whole lines, of bounded size, that give every
// line in order, whole where it is short and at least its kept start where it is long.
TEST(ChunkReader, GivesEveryLineInBoundedChunks) {
  constexpr std::size_t kLongestKept = 10;
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    const std::string input = RandomLines(random, "abc");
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
    ExpectTheSameLines(input, all, kLongestKept);
  }
}

}  // namespace
}  // namespace zorvik
