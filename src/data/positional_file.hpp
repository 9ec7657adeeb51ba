#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "base/expected.hpp"
#include "data/file_access.hpp"
#include "data/load_error.hpp"

namespace zorvik {

// What one read gave: the bytes read (0 at the end of the file), or the errno of a failure.
struct ReadResult {
  std::size_t bytes = 0;
  int error = 0;
};

// A file opened once, read at given offsets by any number of threads at a time. Reading by
// offset from one open file, rather than opening it again for each part, keeps every part
// on the same version of the file when another program replaces it by rename meanwhile.
// A file that cannot be read by offset (a pipe, say) is read as a stream instead: then only
// one reader may use it, from offset 0 on, in order.
class PositionalFile {
 public:
  static Expected<PositionalFile, LoadError> Open(const std::filesystem::path& path);

  // The size when opened, or nothing when it cannot be known ahead (a stream).
  [[nodiscard]] std::optional<std::uint64_t> size() const { return size_; }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Reads up to buffer.size() bytes starting at `offset`; fewer only at the end of the file.
  ReadResult ReadAt(std::uint64_t offset, std::span<char> buffer) const;

 private:
  PositionalFile(std::filesystem::path path, FileHandle file, std::optional<std::uint64_t> size);

  std::filesystem::path path_;
  FileHandle file_;
  std::optional<std::uint64_t> size_;
};

}  // namespace zorvik
