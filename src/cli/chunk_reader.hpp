#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// Reads a stream in chunks of whole lines (ending in LF), so that chunks can be worked on
// independently. Reads what is available rather than waiting for a full chunk, so that lines
// typed at a terminal are answered as they come.
//
// A line that runs on past one read's bytes is kept only up to `longest_kept` bytes; the rest
// of it, up to its line end, is dropped as it is read. So a chunk holds at most
// `longest_kept` + `chunk_size` bytes, whatever the input. A line that fits in a read may be
// longer than that: the reader of the chunk tells long lines by their length.
//
// The first chunk's reads are of `first_chunk_size` bytes, and each next chunk's twice the
// last's, up to `chunk_size`: the first answers are ready, and their writing starts, after a
// small chunk, while the later chunks are large enough that each costs little to pass on.
class ChunkReader {
 public:
  ChunkReader(std::FILE* file, std::size_t longest_kept,
              std::size_t chunk_size = std::size_t{1} << 18, std::size_t first_chunk_size = 0);

  // The next chunk, held in `storage` (whose bytes before it are of no use); only the last one
  // of the input can end without a line end. Nothing at the end of the input or after a read
  // error. The storage of one chunk can hold the next, its memory used again.
  std::optional<std::string_view> Next(std::string& storage);

  [[nodiscard]] int read_error() const { return read_error_; }

 private:
  // Empties `storage` and puts carry_ in it, just before a place that a read copies to
  // quickly; returns where carry_ starts.
  std::size_t PlaceCarry(std::string& storage);

  // Appends up to read_size_ bytes; 0 at the end of the input or on an error.
  std::size_t ReadMore(std::string& chunk);

  int descriptor_;
  std::size_t longest_kept_;
  std::size_t chunk_size_;
  std::size_t read_size_;  // of this chunk's reads
  std::string carry_;      // the start of a line that the previous read cut off
  bool dropping_ = false;  // the rest of a line cut at longest_kept_ is still to come
  bool at_end_ = false;
  int read_error_ = 0;
};

}  // namespace zorvik
