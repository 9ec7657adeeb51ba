#include "data/file_access.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorvik {
namespace {

LoadError TooLarge(const std::filesystem::path& path, std::uint64_t largest) {
  return {path, 0,
          "is larger than " + std::to_string(largest >> 20) + " MiB, too large for a data file",
          LoadFailureKind::kTooLarge};
}

// What a failed open() or CreateFile() means to the user.
LoadFailureKind KindOfOpenFailure(int cause) {
  switch (cause) {
    case ENOENT:
    case ENOTDIR:
      return LoadFailureKind::kNotFound;
    case EACCES:
    case EPERM:
      return LoadFailureKind::kNoPermission;
    default:
      return LoadFailureKind::kReadFailed;
  }
}

// Reads with `read_some(into, wanted)` (bytes read, 0 at the end, -1 with errno on failure)
// until the end, into a string sized by `size` beforehand. One byte more than the size is
// asked for, so that a file that grew meanwhile is seen to; the string is not filled with
// zeros before it is read into. What follows the first read is read into a small buffer of its
// own: at the end that is no byte, and a string grown to make room for it would have been
// copied whole into fresh memory.
template <typename ReadSome>
Expected<std::string, LoadError> ReadToTheEnd(const std::filesystem::path& path, std::uint64_t size,
                                              std::uint64_t largest, ReadSome read_some) {
  std::string bytes;
  std::ptrdiff_t got = 0;
  bytes.resize_and_overwrite(static_cast<std::size_t>(size) + 1,
                             [&](char* data, std::size_t wanted) {
                               got = read_some(data, wanted);
                               return static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0));
                             });
  std::array<char, std::size_t{1} << 16> more;
  for (;;) {
    if (got < 0) {
      return Unexpected(LoadError{path, 0, std::strerror(errno), LoadFailureKind::kReadFailed});
    }
    if (got == 0) {
      return bytes;
    }
    if (bytes.size() > largest) {
      return Unexpected(TooLarge(path, largest));
    }
    got = read_some(more.data(), more.size());
    bytes.append(more.data(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0)));
  }
}

#ifdef _WIN32

Expected<std::string, LoadError> ReadOpenFile(const std::filesystem::path& path, HANDLE file,
                                              std::uint64_t largest) {
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return Unexpected(LoadError{path, 0, "is not a regular file (a pipe or a device)",
                                LoadFailureKind::kNotRegularFile});
  }
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) == 0) {
    return Unexpected(LoadError{path, 0, "its size cannot be read", LoadFailureKind::kReadFailed});
  }
  if (static_cast<std::uint64_t>(size.QuadPart) > largest) {
    return Unexpected(TooLarge(path, largest));
  }
  return ReadToTheEnd(path, static_cast<std::uint64_t>(size.QuadPart), largest,
                      [file](char* into, std::size_t wanted) -> std::ptrdiff_t {
                        DWORD got = 0;
                        const auto asked =
                            static_cast<DWORD>(std::min<std::size_t>(wanted, 1U << 30));
                        if (ReadFile(file, into, asked, &got, nullptr) == 0) {
                          errno = EIO;
                          return -1;
                        }
                        return static_cast<std::ptrdiff_t>(got);
                      });
}

#else

std::filesystem::file_type TypeOf(mode_t mode) {
  using std::filesystem::file_type;
  if (S_ISDIR(mode)) {
    return file_type::directory;
  }
  if (S_ISFIFO(mode)) {
    return file_type::fifo;
  }
  if (S_ISSOCK(mode)) {
    return file_type::socket;
  }
  if (S_ISCHR(mode)) {
    return file_type::character;
  }
  if (S_ISBLK(mode)) {
    return file_type::block;
  }
  return S_ISREG(mode) ? file_type::regular : file_type::unknown;
}

LoadError NotRegular(const std::filesystem::path& path, mode_t mode) {
  using std::filesystem::file_type;
  const file_type type = TypeOf(mode);
  switch (type) {
    case file_type::directory:
      return {path, 0, "is a folder, not a file", LoadFailureKind::kFolder};
    case file_type::fifo:
    case file_type::socket:
    case file_type::character:
    case file_type::block:
      return {path, 0, "is " + std::string(KindOfFile(type)) + ", not a regular file",
              LoadFailureKind::kNotRegularFile};
    default:
      return {path, 0, "is not a regular file", LoadFailureKind::kNotRegularFile};
  }
}

Expected<std::string, LoadError> ReadOpenFile(const std::filesystem::path& path, int file,
                                              std::uint64_t largest) {
  struct stat status {};
  if (fstat(file, &status) != 0) {
    return Unexpected(LoadError{path, 0, std::strerror(errno), LoadFailureKind::kReadFailed});
  }
  if (!S_ISREG(status.st_mode)) {
    return Unexpected(NotRegular(path, status.st_mode));
  }
  if (static_cast<std::uint64_t>(status.st_size) > largest) {
    return Unexpected(TooLarge(path, largest));
  }
  return ReadToTheEnd(path, static_cast<std::uint64_t>(status.st_size), largest,
                      [file](char* into, std::size_t wanted) -> std::ptrdiff_t {
                        for (;;) {
                          const ssize_t got = read(file, into, wanted);
                          if (got >= 0 || errno != EINTR) {
                            return got;
                          }
                        }
                      });
}

#endif

}  // namespace

std::string_view KindOfFile(std::filesystem::file_type type) {
  using std::filesystem::file_type;
  switch (type) {
    case file_type::regular:
      return "a file";
    case file_type::directory:
      return "a folder";
    case file_type::fifo:
      return "a FIFO";
    case file_type::block:
    case file_type::character:
      return "a device";
    case file_type::socket:
      return "a socket";
    case file_type::symlink:
      return "a link";
    case file_type::not_found:
      return "missing";
    default:
      return "not a regular file";
  }
}

Expected<std::string, LoadError> ReadDataFile(const std::filesystem::path& path,
                                              std::uint64_t largest) {
#ifdef _WIN32
  std::error_code status_error;
  if (std::filesystem::is_directory(path, status_error)) {
    return Unexpected(LoadError{path, 0, "is a folder, not a file", LoadFailureKind::kFolder});
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD cause = GetLastError();
    int code = cause == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    // Windows reports a file in place of the folder as a missing path; say what POSIX says.
    if (code == ENOENT && std::filesystem::is_regular_file(path.parent_path(), status_error)) {
      code = ENOTDIR;
    }
    return Unexpected(LoadError{path, 0, std::strerror(code), KindOfOpenFailure(code)});
  }
  auto bytes = ReadOpenFile(path, file, largest);
  CloseHandle(file);
  return bytes;
#else
  // Not blocking, so that opening a FIFO does not wait for a writer before it can be refused.
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    const int cause = errno;
    // A socket cannot be opened at all; say what it is rather than what open said.
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      return Unexpected(NotRegular(path, status.st_mode));
    }
    return Unexpected(LoadError{path, 0, std::strerror(cause), KindOfOpenFailure(cause)});
  }
  auto bytes = ReadOpenFile(path, file, largest);
  close(file);
  return bytes;
#endif
}

std::filesystem::path ExecutableFolder() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return {};
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
#else
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return {};
  }
  return executable.parent_path();
#endif
}

}  // namespace zorvik
