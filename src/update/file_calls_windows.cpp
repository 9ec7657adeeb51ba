/*
 * Carries out the file calls with the Win32 API. WriteNewFile keeps its handle in a FileHandle, so
 * that each early return closes it, and failures pass through Failed with the code from
 * GetLastError.
 */
#include <windows.h>

#include <algorithm>
#include <utility>

#include "update/file_calls.hpp"
#include "update/windows_text.hpp"

namespace zorvik {
namespace {

// Two codes mean a taken name: CreateFileW with CREATE_NEW gives the first, CreateHardLinkW the
// second.
FileCallOutcome Failed(DWORD error) {
  return {false, error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS,
          WindowsErrorText(error)};
}

FileCallOutcome Done() { return {true, false, {}}; }

// Owns one handle and closes it once; copying is deleted because two owners would close it twice.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    // CreateFileW reports failure with this value, not with null.
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  [[nodiscard]] HANDLE get() const { return handle_; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

}  // namespace

FileCallOutcome WriteNewFile(const std::filesystem::path& path, std::string_view bytes) {
  // Others may read it (the checks open it again) but not change it while it is written.
  FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    return Failed(GetLastError());
  }
  while (!bytes.empty()) {
    // WriteFile counts in 32 bits, so large contents go in pieces of at most 1 GiB: 2.5 GiB takes
    // pieces of 1, 1 and 0.5 GiB.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    DWORD written = 0;
    if (WriteFile(file.get(), bytes.data(), piece, &written, nullptr) == 0) {
      return Failed(GetLastError());
    }
    bytes.remove_prefix(written);
  }
  // Release leaves the destructor nothing to close, while the result of CloseHandle is still
  // checked here.
  if (FlushFileBuffers(file.get()) == 0 || CloseHandle(file.Release()) == 0) {
    return Failed(GetLastError());
  }
  return Done();
}

FileCallOutcome AddName(const std::filesystem::path& existing, const std::filesystem::path& alias) {
  // The new name comes first here, the reverse of this function's own parameters.
  return CreateHardLinkW(alias.c_str(), existing.c_str(), nullptr) != 0 ? Done()
                                                                        : Failed(GetLastError());
}

FileCallOutcome RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
             ? Done()
             : Failed(GetLastError());
}

// Windows keeps a folder's entries itself and offers no flush of them; a write-through move
// has them on disk already.
FileCallOutcome FlushFolder(const std::filesystem::path&) { return Done(); }

}  // namespace zorvik
