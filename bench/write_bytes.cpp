// Writes COUNT bytes of answer-like text to standard output, and nothing else, as zorvik-lookup
// writes its answers to a file: writes of 1 MiB, the file's blocks reserved 8 MiB ahead and the
// reservation past the end given back at the end. What writing a command's output alone takes,
// to set beside the command itself.
//
//   zorvik_write_bytes COUNT > FILE

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zorvik_write_bytes COUNT\n");
    return 2;
  }
  const std::size_t count = std::strtoull(argv[1], nullptr, 10);
  constexpr std::string_view kLine = "203.0.113.7\tJP\t日本\n";
  constexpr std::size_t kWrite = std::size_t{1} << 20;
  constexpr std::size_t kReservedAhead = std::size_t{8} << 20;
  std::string block;
  while (block.size() < kWrite) {
    block += kLine;
  }
  block.resize(kWrite);
  bool reserving = true;
  std::size_t done = 0;
  std::size_t reserved_to = 0;
  while (done < count) {
    const std::size_t size = std::min(count - done, block.size());
    if (reserving && done + size > reserved_to) {
      const std::size_t to = done + size + kReservedAhead;
      reserving = fallocate(STDOUT_FILENO, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reserved_to),
                            static_cast<off_t>(to - reserved_to)) == 0;
      reserved_to = to;
    }
    const ssize_t written = write(STDOUT_FILENO, block.data(), size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      std::perror("zorvik_write_bytes");
      return 1;
    }
    done += static_cast<std::size_t>(written);
  }
  if (reserved_to > 0 && ftruncate(STDOUT_FILENO, static_cast<off_t>(count)) != 0) {
    std::perror("zorvik_write_bytes");
    return 1;
  }
  return 0;
}
