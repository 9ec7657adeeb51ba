#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "data/load_error.hpp"

namespace zorvik {

// No data file comes near this; anything larger is not one, and is refused before it fills
// the memory.
inline constexpr std::uint64_t kLargestDataFile = std::uint64_t{256} << 20;

// The whole of a data file, read through one open handle. Only a regular file is read: a
// folder, FIFO, device or socket is refused by name before anything waits on it, and so is a
// file larger than `largest`.
Expected<std::string, LoadError> ReadDataFile(const std::filesystem::path& path,
                                              std::uint64_t largest = kLargestDataFile);

// What a directory entry is, as a message names it: "a folder", "a FIFO", "a device", ...
std::string_view KindOfFile(std::filesystem::file_type type);

// The folder that holds the running executable (empty if the system cannot tell).
std::filesystem::path ExecutableFolder();

}  // namespace zorvik
