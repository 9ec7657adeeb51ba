#include "cli/chunk_reader.hpp"

#include <cerrno>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace zorvik {

ChunkReader::ChunkReader(std::FILE* file, std::size_t longest_kept, std::size_t chunk_size)
#ifdef _WIN32
    : descriptor_(_fileno(file)),
#else
    : descriptor_(fileno(file)),
#endif
      longest_kept_(longest_kept),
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

bool ChunkReader::InputWaiting(std::chrono::milliseconds patience) const {
  if (at_end_) {
    return true;
  }
#ifdef _WIN32
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return true;
    case FILE_TYPE_PIPE: {
      // A pipe cannot be waited on here, so it is looked at each millisecond. A pipe whose
      // writer has gone fails the peek; the read then returns the end at once.
      const auto give_up = std::chrono::steady_clock::now() + patience;
      for (;;) {
        DWORD available = 0;
        if (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) == 0 || available > 0) {
          return true;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
          return false;
        }
        Sleep(1);
      }
    }
    default:
      return false;  // a console: a person types, so every answer is wanted at once
  }
#else
  pollfd input{descriptor_, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&input, 1, static_cast<int>(patience.count()));
  } while (ready < 0 && errno == EINTR);
  // A descriptor poll cannot wait on is read as before; an error shows in the read.
  return ready != 0;
#endif
}

bool ChunkReader::Next(std::string& chunk) {
  chunk.clear();
  chunk.swap(carry_);
  while (!at_end_) {
    const std::size_t searched = chunk.size();
    if (ReadMore(chunk) == 0) {
      break;
    }
    if (dropping_) {
      const std::size_t line_end = chunk.find('\n', searched);
      if (line_end == std::string::npos) {
        chunk.resize(searched);
        continue;
      }
      chunk.erase(searched, line_end - searched);
      dropping_ = false;
    }
    // Only the new bytes can hold a line end: what came before had none.
    const std::size_t new_line_end = std::string_view(chunk).substr(searched).rfind('\n');
    if (new_line_end != std::string_view::npos) {
      const std::size_t next_line = searched + new_line_end + 1;
      carry_.assign(chunk, next_line, longest_kept_);
      dropping_ = chunk.size() - next_line > longest_kept_;
      chunk.resize(next_line);
      return true;
    }
    if (chunk.size() > longest_kept_) {
      chunk.resize(longest_kept_);
      dropping_ = true;
    }
  }
  return read_error_ == 0 && !chunk.empty();
}

}  // namespace zorvik
