#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zorvik::testing {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TempFile = std::unique_ptr<std::FILE, FileCloser>;

// A temporary file holding `bytes`, positioned at its start; it goes when closed.
TempFile FileHolding(std::string_view bytes);

// A temporary file to write to, for Contents to read back.
inline TempFile EmptyFile() { return TempFile(std::tmpfile()); }

// Everything written to `file` so far.
std::string Contents(std::FILE* file);

// The bytes of the file at `path` (empty if it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

}  // namespace zorvik::testing
