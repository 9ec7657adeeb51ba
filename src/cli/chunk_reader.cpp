#include "cli/chunk_reader.hpp"

#include <cerrno>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zorvik {

ChunkReader::ChunkReader(std::FILE* file, std::size_t chunk_size)
#ifdef _WIN32
    : descriptor_(_fileno(file)),
#else
    : descriptor_(fileno(file)),
#endif
      chunk_size_(chunk_size) {
}

std::size_t ChunkReader::ReadMore(std::string& chunk) {
  const std::size_t old_size = chunk.size();
  chunk.resize(old_size + chunk_size_);
  for (;;) {
#ifdef _WIN32
    const int got = _read(descriptor_, chunk.data() + old_size, static_cast<unsigned>(chunk_size_));
#else
    const ssize_t got = read(descriptor_, chunk.data() + old_size, chunk_size_);
#endif
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      chunk.resize(old_size);
      at_end_ = true;
      if (got < 0) {
        read_error_ = errno;
      }
      return 0;
    }
    chunk.resize(old_size + static_cast<std::size_t>(got));
    return static_cast<std::size_t>(got);
  }
}

bool ChunkReader::Next(std::string& chunk) {
  chunk.clear();
  chunk.swap(carry_);
  while (!at_end_) {
    const std::size_t searched = chunk.size();
    if (ReadMore(chunk) == 0) {
      break;
    }
    // Only the new bytes can hold a line end: what came before had none.
    const std::size_t new_line_end = std::string_view(chunk).substr(searched).rfind('\n');
    if (new_line_end != std::string_view::npos) {
      const std::size_t last_line_end = searched + new_line_end;
      carry_.assign(chunk, last_line_end + 1);
      chunk.resize(last_line_end + 1);
      return true;
    }
  }
  return read_error_ == 0 && !chunk.empty();
}

}  // namespace zorvik
