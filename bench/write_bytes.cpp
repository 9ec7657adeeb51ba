// Writes COUNT bytes of answer-like text to standard output in writes of 1 MiB, and nothing
// else: what writing a command's output alone takes, to set beside the command itself.
//
//   zorvik_write_bytes COUNT > FILE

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
  std::size_t left = std::strtoull(argv[1], nullptr, 10);
  constexpr std::string_view kLine = "203.0.113.7\tJP\t日本\n";
  std::string block;
  while (block.size() < (std::size_t{1} << 20)) {
    block += kLine;
  }
  block.resize(std::size_t{1} << 20);
  while (left > 0) {
    const ssize_t written = write(STDOUT_FILENO, block.data(), std::min(left, block.size()));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      std::perror("zorvik_write_bytes");
      return 1;
    }
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}
