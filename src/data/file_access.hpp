#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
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

// A data file held open, so that its parts can be read at any offset, from several threads at
// once. Refused as ReadDataFile refuses a file: anything but a regular file, and a file larger
// than `largest`.
class DataFile {
 public:
  static Expected<DataFile, LoadError> Open(const std::filesystem::path& path,
                                            std::uint64_t largest = kLargestDataFile);
  DataFile(DataFile&& other) noexcept;
  DataFile& operator=(DataFile&& other) noexcept;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // The size when it was opened; it may have changed since.
  [[nodiscard]] std::uint64_t size() const { return size_; }

  // Reads the bytes from `offset` on into `into`: as many as it holds, fewer only where the file
  // ends. A file that has grown past `largest` is refused as too large.
  Expected<std::size_t, LoadError> ReadAt(std::uint64_t offset, std::span<char> into) const;

 private:
#ifdef _WIN32
  using Handle = void*;
  static constexpr Handle kNoHandle = nullptr;
#else
  using Handle = int;
  static constexpr Handle kNoHandle = -1;
#endif

  DataFile() = default;
  void Close();

  std::filesystem::path path_;
  std::uint64_t size_ = 0;
  std::uint64_t largest_ = kLargestDataFile;
  Handle handle_ = kNoHandle;
};

// What a directory entry is, as a message names it: "a folder", "a FIFO", "a device", ...
std::string_view KindOfFile(std::filesystem::file_type type);

// The folder that holds the running executable (empty if the system cannot tell).
std::filesystem::path ExecutableFolder();

}  // namespace zorvik
