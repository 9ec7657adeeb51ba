/*
 * Reads a file through one open handle, in one of two ways that are settled when it is opened. A
 * regular file has its size taken then, and later reads go by offset straight to the system, past
 * the stdio buffer and without a shared position to rely on. Anything else gets no size, which is
 * no failure: its reads take the next bytes of the stream.
 */
#include "data/positional_file.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorvik {
namespace {

// The size of a file that can be read by offset, or nothing for any other kind of file.
std::optional<std::uint64_t> PositionalSize(std::FILE* file) {
#ifdef _WIN32
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  LARGE_INTEGER size{};
  if (GetFileType(handle) != FILE_TYPE_DISK || GetFileSizeEx(handle, &size) == FALSE) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
#else
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
#endif
}

ReadResult ReadStream(std::FILE* file, std::span<char> buffer) {
  // fread need not set errno, so a value left by an earlier call must not pass for this failure's;
  // if it stays 0, EIO is given.
  errno = 0;
  const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
  // Bytes that came before a failure are returned as a success; the stream's error flag stays set,
  // so a later call that gets nothing reports it.
  if (got == 0 && std::ferror(file) != 0) {
    return {0, errno != 0 ? errno : EIO};
  }
  return {got, 0};
}

#ifdef _WIN32

ReadResult ReadAtOffset(std::FILE* file, std::uint64_t offset, std::span<char> buffer) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  std::size_t done = 0;
  while (done < buffer.size()) {
    // ReadFile takes at most 4 GiB minus one at a time.
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1U << 30));
    OVERLAPPED at{};
    const std::uint64_t position = offset + done;
    // The offset goes in as two 32-bit halves: 5 GiB, 0x140000000, gives Offset 0x40000000 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    if (ReadFile(handle, buffer.data() + done, wanted, &got, &at) == FALSE) {
      // A read by offset that starts at or past the end fails with this code rather than giving 0
      // bytes, so it counts as the end.
      if (GetLastError() == ERROR_HANDLE_EOF) {
        break;
      }
      return {done, EIO};
    }
    if (got == 0) {
      break;
    }
    done += got;
  }
  return {done, 0};
}

#else

ReadResult ReadAtOffset(std::FILE* file, std::uint64_t offset, std::span<char> buffer) {
  const int descriptor = fileno(file);
  std::size_t done = 0;
  while (done < buffer.size()) {
    // pread may give less than asked before the end, so only 0 bytes ends the loop early.
    const ssize_t got = pread(descriptor, buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      // The bytes read before the failure are counted too, so a nonzero count does not mean
      // success.
      return {done, errno};
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return {done, 0};
}

#endif

}  // namespace

Expected<PositionalFile, LoadError> PositionalFile::Open(const std::filesystem::path& path) {
  auto file = OpenForReading(path);
  if (!file) {
    return Unexpected(file.error());
  }
  const auto size = PositionalSize(file->get());
  return PositionalFile(path, std::move(file).value(), size);
}

PositionalFile::PositionalFile(std::filesystem::path path, FileHandle file,
                               std::optional<std::uint64_t> size)
    : path_(std::move(path)), file_(std::move(file)), size_(size) {}

ReadResult PositionalFile::ReadAt(std::uint64_t offset, std::span<char> buffer) const {
  if (!size_) {
    // The offset is dropped here: the stream's own position decides what is read.
    return ReadStream(file_.get(), buffer);
  }
  return ReadAtOffset(file_.get(), offset, buffer);
}

}  // namespace zorvik
