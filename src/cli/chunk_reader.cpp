#include "cli/chunk_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zorvik {

ChunkReader::ChunkReader(std::FILE* file, std::size_t longest_kept, std::size_t chunk_size,
                         std::size_t first_chunk_size)
#ifdef _WIN32
    : descriptor_(_fileno(file)),
#else
    : descriptor_(fileno(file)),
#endif
      longest_kept_(longest_kept),
      chunk_size_(chunk_size),
      read_size_(first_chunk_size == 0 ? chunk_size : std::min(first_chunk_size, chunk_size)) {
}

std::size_t ChunkReader::ReadMore(std::string& chunk) {
  const std::size_t old_size = chunk.size();
  std::size_t got = 0;
  // The room is not cleared first: the read fills what is kept of it.
  chunk.resize_and_overwrite(old_size + read_size_, [&](char* bytes, std::size_t) {
    for (;;) {
#ifdef _WIN32
      const int read_now = _read(descriptor_, bytes + old_size, static_cast<unsigned>(read_size_));
#else
      const ssize_t read_now = read(descriptor_, bytes + old_size, read_size_);
#endif
      if (read_now < 0 && errno == EINTR) {
        continue;
      }
      if (read_now < 0) {
        read_error_ = errno;
      }
      got = read_now > 0 ? static_cast<std::size_t>(read_now) : 0;
      return old_size + got;
    }
  });
  if (got == 0) {
    at_end_ = true;
  }
  return got;
}

std::size_t ChunkReader::PlaceCarry(std::string& storage) {
  // Copying into a place that is not aligned to a cache line cost the kernel several times as
  // long on the machines measured, so every chunk's first read goes to an aligned place, with
  // the start of a line that the previous read cut off just before it.
  constexpr std::size_t kAlignment = 64;
  std::size_t begin = 0;
  // Room for the first read as well, so that it needs no other allocation, which could move
  // the bytes.
  storage.resize_and_overwrite(
      kAlignment + carry_.size() + read_size_, [&](char* bytes, std::size_t) {
        const auto read_at = reinterpret_cast<std::uintptr_t>(bytes + carry_.size());
        begin = (kAlignment - read_at % kAlignment) % kAlignment;
        std::memcpy(bytes + begin, carry_.data(), carry_.size());
        return begin + carry_.size();
      });
  carry_.clear();
  return begin;
}

std::optional<std::string_view> ChunkReader::Next(std::string& storage) {
  const std::size_t begin = PlaceCarry(storage);
  while (!at_end_) {
    const std::size_t searched = storage.size();
    if (ReadMore(storage) == 0) {
      break;
    }
    if (dropping_) {
      const std::size_t line_end = storage.find('\n', searched);
      if (line_end == std::string::npos) {
        storage.resize(searched);
        continue;
      }
      storage.erase(searched, line_end - searched);
      dropping_ = false;
    }
    // Only the new bytes can hold a line end: what came before had none.
    const std::size_t new_line_end = std::string_view(storage).substr(searched).rfind('\n');
    if (new_line_end != std::string_view::npos) {
      const std::size_t next_line = searched + new_line_end + 1;
      carry_.assign(storage, next_line, longest_kept_);
      dropping_ = storage.size() - next_line > longest_kept_;
      read_size_ = std::min(chunk_size_, 2 * read_size_);  // for the next chunk
      return std::string_view(storage).substr(begin, next_line - begin);
    }
    if (storage.size() - begin > longest_kept_) {
      storage.resize(begin + longest_kept_);
      dropping_ = true;
    }
  }
  if (read_error_ != 0 || storage.size() == begin) {
    return std::nullopt;
  }
  return std::string_view(storage).substr(begin);
}

}  // namespace zorvik
