#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/expected.hpp"
#include "data/load_error.hpp"

namespace zorvik {

struct FileCloser {
  void operator()(std::FILE* file) const;
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file for reading its bytes; a folder or an unreadable file is an error naming the path.
Expected<FileHandle, LoadError> OpenForReading(const std::filesystem::path& path);

// The folder that holds the running executable (empty if the system cannot tell).
std::filesystem::path ExecutableFolder();

}  // namespace zorvik
