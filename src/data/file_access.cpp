/*
 * Opens regular files for reading, up to a size limit, and turns failures into a LoadError with a
 * kind and words for the user. DataFile owns the system handle: Open acquires it, ReadAt reads at
 * an offset the caller names, and a move hands it over. ReadDataFile uses both to return a whole
 * file as one string. The limit is checked on opening and again in ReadAt, because the file may
 * grow in between.
 */
#include "data/file_access.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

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
  // Shifting by 20 divides by 2^20 and rounds down: a limit of 268435456 bytes is told as 256 MiB.
  return {path, 0,
          "is larger than " + std::to_string(largest >> 20) + " MiB, too large for a data file",
          LoadFailureKind::kTooLarge};
}

// What a failed open() or CreateFile() means to the user.
LoadFailureKind KindOfOpenFailure(int cause) {
  switch (cause) {
    case ENOENT:
    // Part of the path before its last name is not a folder, so nothing can exist below it: not
    // found, like ENOENT.
    case ENOTDIR:
      return LoadFailureKind::kNotFound;
    case EACCES:
    case EPERM:
      return LoadFailureKind::kNoPermission;
    default:
      return LoadFailureKind::kReadFailed;
  }
}

#ifndef _WIN32

// Translates the mode bits of stat into the standard library's type, so that NotRegular can take
// its words from KindOfFile.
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
    // Both callers have ruled out a regular file, so what arrives here is a type that TypeOf does
    // not know.
    default:
      return {path, 0, "is not a regular file", LoadFailureKind::kNotRegularFile};
  }
}

#endif

// `cause` must be an errno value, since strerror makes the message; a Windows error code would
// give unrelated words.
LoadError ReadFailed(const std::filesystem::path& path, int cause) {
  return {path, 0, std::strerror(cause), LoadFailureKind::kReadFailed};
}

}  // namespace

Expected<DataFile, LoadError> DataFile::Open(const std::filesystem::path& path,
                                             std::uint64_t largest) {
  DataFile file;
  file.path_ = path;
  file.largest_ = largest;
#ifdef _WIN32
  std::error_code status_error;
  // Asked before opening, because CreateFileW refuses a folder with "access denied", which would
  // be reported as a missing permission.
  if (std::filesystem::is_directory(path, status_error)) {
    return Unexpected(LoadError{path, 0, "is a folder, not a file", LoadFailureKind::kFolder});
  }
  // Full sharing lets other programs write, rename or delete the file while it is open here, so
  // its size can still change.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD cause = GetLastError();
    int code = cause == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    // Windows reports a file in place of the folder as a missing path; say what POSIX says.
    if (code == ENOENT && std::filesystem::is_regular_file(path.parent_path(), status_error)) {
      code = ENOTDIR;
    }
    return Unexpected(LoadError{path, 0, std::strerror(code), KindOfOpenFailure(code)});
  }
  // From here on `file` owns the handle, and its destructor closes it on the error returns below.
  file.handle_ = handle;
  // Device names such as NUL open without an error, so the kind is asked of the handle.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return Unexpected(LoadError{path, 0, "is not a regular file (a pipe or a device)",
                                LoadFailureKind::kNotRegularFile});
  }
  LARGE_INTEGER size{};
  if (GetFileSizeEx(handle, &size) == 0) {
    return Unexpected(LoadError{path, 0, "its size cannot be read", LoadFailureKind::kReadFailed});
  }
  file.size_ = static_cast<std::uint64_t>(size.QuadPart);
#else
  // Not blocking, so that opening a FIFO does not wait for a writer before it can be refused.
  const int handle = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) {
    // Saved at once, because the stat below may overwrite errno.
    const int cause = errno;
    // A socket cannot be opened at all; say what it is rather than what open said.
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      return Unexpected(NotRegular(path, status.st_mode));
    }
    return Unexpected(LoadError{path, 0, std::strerror(cause), KindOfOpenFailure(cause)});
  }
  // Owned from here on, so the error returns below close it through the destructor.
  file.handle_ = handle;
  struct stat status {};
  // Asked of the open handle rather than the path, so the answer is about the file that will be
  // read even if the path is replaced meanwhile.
  if (fstat(handle, &status) != 0) {
    return Unexpected(ReadFailed(path, errno));
  }
  if (!S_ISREG(status.st_mode)) {
    return Unexpected(NotRegular(path, status.st_mode));
  }
  file.size_ = static_cast<std::uint64_t>(status.st_size);
#endif
  // A file of exactly `largest` bytes is still accepted.
  if (file.size_ > largest) {
    return Unexpected(TooLarge(path, largest));
  }
  return file;
}

// The exchange leaves `other` without a handle, so its destructor closes nothing and the handle
// has one owner.
DataFile::DataFile(DataFile&& other) noexcept
    : path_(std::move(other.path_)),
      size_(other.size_),
      largest_(other.largest_),
      handle_(std::exchange(other.handle_, kNoHandle)) {}

DataFile& DataFile::operator=(DataFile&& other) noexcept {
  // Without this test, assigning an object to itself would close the handle it is meant to keep.
  if (this != &other) {
    // The file held so far is closed first; overwriting handle_ would leak it.
    Close();
    path_ = std::move(other.path_);
    size_ = other.size_;
    largest_ = other.largest_;
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

DataFile::~DataFile() { Close(); }

void DataFile::Close() {
  if (handle_ == kNoHandle) {
    return;
  }
#ifdef _WIN32
  CloseHandle(static_cast<HANDLE>(handle_));
#else
  close(handle_);
#endif
  // A repeated Close then returns early; the system may since have given the same handle value to
  // another file.
  handle_ = kNoHandle;
}

// Fills `into` from `offset` on and returns the number of bytes read; a count below the size of
// `into` means that the end was reached. A read that gets past largest_ is an error, and its bytes
// are not to be used.
Expected<std::size_t, LoadError> DataFile::ReadAt(std::uint64_t offset,
                                                  std::span<char> into) const {
  // Nothing is read past the largest size but a byte, which tells that the file reaches past it.
  const std::uint64_t room = offset > largest_ ? 0 : largest_ + 1 - offset;
  // With largest_ 100 and offset 90, room is 11: getting all 11 bytes reaches 101 and is refused
  // below, while 10 bytes end at the limit and pass.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), room));
  std::size_t done = 0;
  // One system call may deliver less than it was asked for, so the loop runs until the wanted
  // bytes are there or the file ends.
  while (done < wanted) {
    const std::uint64_t at = offset + done;
#ifdef _WIN32
    OVERLAPPED place{};
    // The offset travels in two halves of 32 bits: 0x100000005 gives Offset 5 and OffsetHigh 1.
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    // ReadFile takes its count as a DWORD, so one round asks for at most 1 GiB and a longer read
    // takes several.
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(wanted - done, 1U << 30));
    if (ReadFile(static_cast<HANDLE>(handle_), into.data() + done, asked, &got, &place) == 0) {
      // With an explicit offset, reading at the end can be reported as this error instead of as
      // zero bytes; it is no failure.
      if (GetLastError() == ERROR_HANDLE_EOF) {
        break;
      }
      return Unexpected(ReadFailed(path_, EIO));
    }
#else
    const ssize_t got = pread(handle_, into.data() + done, wanted - done, static_cast<off_t>(at));
    if (got < 0) {
      // A signal interrupted the call before it read anything, so the same place is asked for
      // again.
      if (errno == EINTR) {
        continue;
      }
      return Unexpected(ReadFailed(path_, errno));
    }
#endif
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  // This also refuses an offset already past the limit, for which room was 0 and nothing was read.
  if (offset + done > largest_) {
    return Unexpected(TooLarge(path_, largest_));
  }
  return done;
}

// The words for a file, folder, FIFO, device, socket or link carry their article, so that they fit
// after "is", as NotRegular uses them.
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
  auto file = DataFile::Open(path, largest);
  if (!file) {
    return Unexpected(std::move(file).error());
  }
  // One byte more than the size is asked for, so that a file that grew meanwhile is seen to;
  // the string is not filled with zeros before it is read into. What follows is read into a
  // small buffer of its own: at the end that is no byte, and a string grown to make room for it
  // would have been copied whole into fresh memory.
  std::string bytes;
  std::optional<LoadError> error;
  std::size_t got = 0;
  // A file whose size is given as 0, as under /proc, is still asked for one byte; if that arrives,
  // the loop below fetches the rest.
  bytes.resize_and_overwrite(static_cast<std::size_t>(file->size()) + 1,
                             [&](char* data, std::size_t wanted) {
                               auto read = file->ReadAt(0, std::span(data, wanted));
                               if (!read) {
                                 // The callback can only return a length, so the error is kept
                                 // outside and returned after the loop, which it also prevents
                                 // from running.
                                 error = std::move(read).error();
                                 return std::size_t{0};
                               }
                               got = *read;
                               return got;
                             });
  std::array<char, std::size_t{1} << 16> more;
  // Reads on from the end of `bytes` until a read gets nothing. For an unchanged file of 100 bytes
  // the first read asks for 101 and gets 100, and one read here at offset 100 gets 0. An empty
  // file never enters the loop.
  while (!error && got > 0) {
    auto read = file->ReadAt(bytes.size(), more);
    if (!read) {
      error = std::move(read).error();
      break;
    }
    got = *read;
    bytes.append(more.data(), got);
  }
  if (error) {
    return Unexpected(*std::move(error));
  }
  return bytes;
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
    // A buffer that is too small is filled with a cut path and its full size is returned, so only
    // a smaller length proves the path whole. Otherwise the buffer doubles, from 260 to 520
    // characters and so on.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
#else
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without a readable /proc the folder is unknown, and the empty path says so.
  if (error) {
    return {};
  }
  return executable.parent_path();
#endif
}

}  // namespace zorvik
