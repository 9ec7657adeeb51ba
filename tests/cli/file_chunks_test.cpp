#include "cli/file_chunks.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chunked_lines.hpp"
#include "temp_files.hpp"

namespace zorvik {
namespace {

#ifndef _WIN32
using testing::ExpectTheSameLines;
using testing::FileHolding;
using testing::LinesOf;
using testing::RandomLines;
using testing::TempFile;

// Every chunk of `file` from its offset on, in the order of their parts, the parts taken and
// read by `threads` threads at once.
std::vector<std::string> ChunksOf(std::FILE* file, std::size_t longest_kept, std::size_t chunk_size,
                                  std::size_t first_chunk_size, unsigned threads) {
  const auto extent = FileChunks::RegularFileExtent(fileno(file));
  if (!extent) {
    return {};  // an empty file, which is read through instead
  }
  FileChunks chunks(fileno(file), *extent, longest_kept, chunk_size, first_chunk_size);
  std::mutex mutex;
  std::vector<std::string> by_part;
  std::vector<std::thread> readers;
  for (unsigned i = 0; i < threads; ++i) {
    readers.emplace_back([&] {
      std::string storage;
      for (;;) {
        const FileChunks::Part part = chunks.Take();
        const auto chunk = chunks.Read(part, storage);
        if (!chunk) {
          return;
        }
        const std::lock_guard lock(mutex);
        if (by_part.size() <= part.number) {
          by_part.resize(part.number + 1);
        }
        by_part[part.number] = *chunk;
      }
    });
  }
  for (std::thread& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(chunks.read_error(), 0);
  chunks.Finish();
  return by_part;
}

// On random inputs and part sizes, read by several threads at once: chunks of the lines that
// start in their parts, of bounded size, that give every line in order, whole where it is short
// and at least its kept start where it is long, as ChunkReader gives them.
TEST(FileChunks, GiveEveryLineOnceInBoundedChunks) {
  constexpr std::size_t kLongestKept = 10;
  std::mt19937 random(17);
  for (int round = 0; round < 2000; ++round) {
    const std::string input = RandomLines(random, "ab\r");
    const std::size_t chunk_size = 1 + random() % 16;
    const std::size_t first_chunk_size = random() % (chunk_size + 1);
    const unsigned threads = 1 + random() % 4;
    const TempFile file = FileHolding(input);
    const std::vector<std::string> chunks =
        ChunksOf(file.get(), kLongestKept, chunk_size, first_chunk_size, threads);
    std::string all;
    bool ended = false;  // by a chunk without a line end that is not a long line's kept start
    for (const std::string& chunk : chunks) {
      ASSERT_LE(chunk.size(), chunk_size + kLongestKept + 1) << input;
      if (chunk.empty()) {
        continue;  // a part within a line that started before it
      }
      ASSERT_FALSE(ended) << "only the last lines can lack a line end: " << input;
      all += chunk;
      if (chunk.back() != '\n') {
        ended = LinesOf(chunk).back().size() != kLongestKept;
        all += '\n';
      }
    }
    ExpectTheSameLines(input, all, kLongestKept);
    EXPECT_EQ(lseek(fileno(file.get()), 0, SEEK_CUR), static_cast<off_t>(input.size()))
        << "the offset is left at the end";
  }
}

// The bytes before the descriptor's offset are not read, nor those added after the reading
// started; the offset is left at the end that was read, so that a next reader of the file goes
// on from there.
TEST(FileChunks, ReadFromTheOffsetToTheSizeAtTheStart) {
  const TempFile file = FileHolding("first\nsecond\nthird\n");
  ASSERT_EQ(std::fseek(file.get(), 6, SEEK_SET), 0);
  const auto extent = FileChunks::RegularFileExtent(fileno(file.get()));
  ASSERT_TRUE(extent.has_value());
  EXPECT_EQ(extent->start, 6U);
  EXPECT_EQ(extent->end, 19U);
  FileChunks chunks(fileno(file.get()), *extent, 10, 4, 4);
  ASSERT_EQ(pwrite(fileno(file.get()), "fourth\n", 7, 19), 7);
  std::string all;
  std::string storage;
  for (;;) {
    const auto chunk = chunks.Read(chunks.Take(), storage);
    if (!chunk) {
      break;
    }
    all += *chunk;
  }
  chunks.Finish();
  EXPECT_EQ(all, "second\nthird\n");
  EXPECT_EQ(lseek(fileno(file.get()), 0, SEEK_CUR), 19);
}

// A pipe, and a file that gives no size, such as the kernel's own, are read through instead.
TEST(FileChunks, OnlyRegularFilesWithASizeAreReadSo) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(FileChunks::RegularFileExtent(ends[0]).has_value());
  close(ends[0]);
  close(ends[1]);
  const TempFile empty = FileHolding("");
  EXPECT_FALSE(FileChunks::RegularFileExtent(fileno(empty.get())).has_value());
#ifdef __linux__
  std::FILE* status = std::fopen("/proc/self/status", "rb");
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(FileChunks::RegularFileExtent(fileno(status)).has_value());
  std::fclose(status);
#endif
}
#endif

}  // namespace
}  // namespace zorvik
