#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// Reads a regular file's lines in chunks that several threads read at once, each from its own
// place in the file, where ChunkReader's reads go one after another through the file's offset.
// The file is cut into parts of fixed sizes (the first of `first_chunk_size` bytes, each next
// one twice the last's, up to `chunk_size`), handed out in order; a chunk holds the lines that
// start within its part, so each line is in exactly one chunk. A part is read with the
// `longest_kept` + 1 bytes after it; its last line, where it runs on past those, is kept only by
// its first `longest_kept` bytes, as ChunkReader keeps a long line.
//
// The file is read from the descriptor's offset to its size when the reading starts, so that
// bytes added to it meanwhile are not read, and the answers are those of the file at one time;
// where it is cut shorter meanwhile, its end is where a read found it. Finish puts the offset at
// that end, as reading the file through would have left it.
class FileChunks {
 public:
  // A part of the file, numbered in file order from 0.
  struct Part {
    std::uint64_t number = 0;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
  };

  // The bytes of a regular file that are to be read: from its descriptor's offset to its size.
  struct Extent {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
  };
  // None where the descriptor is not a regular file, gives no size, or its offset cannot be
  // known.
  static std::optional<Extent> RegularFileExtent(int descriptor);

  FileChunks(int descriptor, Extent extent, std::size_t longest_kept, std::size_t chunk_size,
             std::size_t first_chunk_size);

  // The next part; any thread may take one.
  Part Take();

  // The lines that start within `part`, held in `storage` (whose bytes before them are of no
  // use), possibly none. Only a chunk at the end of the file, or one that ends in a long line's
  // kept start, can end without a line end. Nothing once the part starts at or past the end of
  // the file, or after a read error.
  std::optional<std::string_view> Read(const Part& part, std::string& storage);

  // Leaves the descriptor's offset at the end of the file as it was read: its size at the start,
  // or where a read found it cut. A stream that ends early (its output closed) leaves it there
  // too.
  void Finish();

  // The error of a failed read, or 0.
  [[nodiscard]] int read_error() const { return read_error_.load(); }

 private:
  [[nodiscard]] std::uint64_t BeginOf(std::uint64_t number) const;
  void NoteEnd(std::uint64_t at);

  int descriptor_;
  std::uint64_t start_;
  std::size_t longest_kept_;
  std::size_t chunk_size_;
  std::size_t first_chunk_size_;
  std::atomic<std::uint64_t> next_part_ = 0;
  std::atomic<std::uint64_t> end_;  // the size, or where a read found the file's end before it
  std::atomic<int> read_error_ = 0;
};

}  // namespace zorvik
