/*
 * Counts the line feeds of several files together, reading each in turn through one reused 1 MiB
 * buffer.
 */
#include "file_scan.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace zorvik::bench {

// None as soon as one file fails; an empty list gives 0.
std::optional<std::size_t> CountLineFeeds(std::span<const std::filesystem::path> files) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<char> block(kBlock);
  std::size_t line_feeds = 0;
  for (const auto& path : files) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
      return std::nullopt;
    }
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, kBlock, file.get())) > 0) {
      // A short read leaves older bytes past got, so the count stops there.
      line_feeds += static_cast<std::size_t>(std::count(block.data(), block.data() + got, '\n'));
    }
    // fread gives 0 both at the end and on an error.
    if (std::ferror(file.get()) != 0) {
      return std::nullopt;
    }
  }
  return line_feeds;
}

}  // namespace zorvik::bench
