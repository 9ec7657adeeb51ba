/*
 * Keeps a byte string in an anonymous memory file that can be read by path or as a stdio stream,
 * and reads a whole stream back into a string. The constructor writes the bytes and builds the
 * path, stream() wraps the same descriptor on first use, and the destructor closes whichever of
 * the two then owns it.
 */
#include "fuzz_file.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zorvik::fuzz {

FuzzFile::FuzzFile(std::string_view bytes) {
  descriptor_ = memfd_create("zorvik-fuzz", 0);
  if (descriptor_ < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  std::size_t written = 0;
  // write may take fewer bytes than asked, so each turn goes on after those already written.
  while (written < bytes.size()) {
    const ssize_t got = write(descriptor_, bytes.data() + written, bytes.size() - written);
    if (got <= 0) {
      std::perror("write");
      std::abort();
    }
    written += static_cast<std::size_t>(got);
  }
  lseek(descriptor_, 0, SEEK_SET);
  // Opening this path opens the same memory anew, at its start.
  path_ = "/proc/self/fd/" + std::to_string(descriptor_);
}

FuzzFile::~FuzzFile() {
  if (stream_ != nullptr) {
    std::fclose(stream_);  // closes the descriptor too
  } else {
    close(descriptor_);
  }
}

std::FILE* FuzzFile::stream() {
  if (stream_ == nullptr) {
    stream_ = fdopen(descriptor_, "rb");
    if (stream_ == nullptr) {
      std::perror("fdopen");
      std::abort();
    }
  }
  return stream_;
}

std::string ReadAll(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[8192];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
  }
  return text;
}

}  // namespace zorvik::fuzz
