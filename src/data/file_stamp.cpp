/*
 * Takes a file's stamp from what the system records about it, without reading its content. One of
 * two platform versions of the single-file lookup is compiled, and the folder lookup calls it file
 * by file. The first lookup that fails ends the folder's too, so a caller gets a full set or
 * nothing.
 */
#include "data/file_stamp.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace zorvik {

#ifdef _WIN32

std::optional<FileStamp> StampOf(const std::filesystem::path& file) {
  // Asking for attributes only, and sharing reads, writes and deletes, lets other programs go on
  // using the file meanwhile.
  const HANDLE handle = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  FILE_BASIC_INFO basic{};
  // The second query is needed for the change time, which the first does not give.
  const bool known = GetFileInformationByHandle(handle, &information) != 0 &&
                     GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0;
  CloseHandle(handle);
  if (!known) {
    return std::nullopt;
  }
  const auto joined = [](DWORD high, DWORD low) {
    // Widened before the shift, which a 32-bit value could not take: high 1 and low 5 give
    // 4294967301.
    return (static_cast<std::uint64_t>(high) << 32) | low;
  };
  return FileStamp{joined(information.nFileSizeHigh, information.nFileSizeLow),
                   basic.LastWriteTime.QuadPart, basic.ChangeTime.QuadPart,
                   information.dwVolumeSerialNumber,
                   joined(information.nFileIndexHigh, information.nFileIndexLow)};
}

#else

std::optional<FileStamp> StampOf(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    return std::nullopt;
  }
  const auto nanoseconds = [](const timespec& time) {
    // 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  };
  return FileStamp{static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim),
                   nanoseconds(status.st_ctim), static_cast<std::uint64_t>(status.st_dev),
                   static_cast<std::uint64_t>(status.st_ino)};
}

#endif

std::optional<FolderStamps> StampsOfFolder(const std::filesystem::path& folder) {
  FolderStamps stamps;
  const auto country = StampOf(folder / kCountryFileName);
  if (!country) {
    return std::nullopt;
  }
  stamps[0] = *country;
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    const auto stamp = StampOf(folder / kRegistryFiles[i].file_name);
    if (!stamp) {
      return std::nullopt;
    }
    // Slot 0 holds the country file, so registry file 0 goes to slot 1.
    stamps[1 + i] = *stamp;
  }
  return stamps;
}

}  // namespace zorvik
