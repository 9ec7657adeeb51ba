#include "data/file_access.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zorvik {

void FileCloser::operator()(std::FILE* file) const { std::fclose(file); }

Expected<FileHandle, LoadError> OpenForReading(const std::filesystem::path& path) {
  std::error_code status_error;
  if (std::filesystem::is_directory(path, status_error)) {
    return Unexpected(LoadError{path, 0, "is a folder, not a file"});
  }
  errno = 0;
#ifdef _WIN32
  std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
  if (file == nullptr) {
    int cause = errno;
#ifdef _WIN32
    // Windows reports a file in place of the folder as a missing path; say what POSIX says.
    if (cause == ENOENT && std::filesystem::is_regular_file(path.parent_path(), status_error)) {
      cause = ENOTDIR;
    }
#endif
    return Unexpected(LoadError{path, 0, cause != 0 ? std::strerror(cause) : "cannot be opened"});
  }
  return FileHandle(file);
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
