#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "data/data_folder.hpp"

namespace zorvik {

// What the system says of a file that changes when its content may have: its size, its
// modification and change times (nanoseconds; the change time cannot be set back by a program),
// and its id (device or volume, and the file's number on it), which differs for a copy.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  std::uint64_t device = 0;
  std::uint64_t file_id = 0;

  bool operator==(const FileStamp&) const = default;
};

// The six files of a data folder: the country file, then the registry files in their order.
using FolderStamps = std::array<FileStamp, 1 + kRegistryFiles.size()>;

std::optional<FileStamp> StampOf(const std::filesystem::path& file);

// The stamps of a data folder's six files; none when one of them cannot be looked at.
std::optional<FolderStamps> StampsOfFolder(const std::filesystem::path& folder);

}  // namespace zorvik
