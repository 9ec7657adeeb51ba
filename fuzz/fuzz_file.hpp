#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace zorvik::fuzz {

// A file in memory holding given bytes, reachable by a path like a file on disk, so that
// loaders that open a path can be fed without touching the disk.
class FuzzFile {
 public:
  explicit FuzzFile(std::string_view bytes);
  ~FuzzFile();
  FuzzFile(const FuzzFile&) = delete;
  FuzzFile& operator=(const FuzzFile&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // A stream over the bytes, from the start; owned by this object.
  [[nodiscard]] std::FILE* stream();

 private:
  int descriptor_ = -1;
  std::FILE* stream_ = nullptr;
  std::filesystem::path path_;
};

// Everything a stream holds from its start.
std::string ReadAll(std::FILE* file);

}  // namespace zorvik::fuzz
