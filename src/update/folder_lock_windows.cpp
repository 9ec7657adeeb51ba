#include <windows.h>

#include "update/folder_lock.hpp"
#include "update/windows_text.hpp"

namespace zorvik {
namespace {

// In the data folder while an update runs. Windows deletes it when the last handle to it
// closes, which it does when the process ends, however it ends.
constexpr const wchar_t* kLockFileName = L".zorvik-update.lock";

}  // namespace

struct FolderLock::Hold {
  explicit Hold(HANDLE lock_file) : file(lock_file) {}
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() { CloseHandle(file); }
  HANDLE file;
};

FolderLock::FolderLock(std::unique_ptr<Hold> hold) : hold_(std::move(hold)) {}
FolderLock::FolderLock(FolderLock&& other) noexcept = default;
FolderLock& FolderLock::operator=(FolderLock&& other) noexcept = default;
FolderLock::~FolderLock() = default;

Expected<FolderLock, UpdateFailure> FolderLock::Take(const std::filesystem::path& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const DWORD cause = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
    return Unexpected(UpdateFailure{.reason = "cannot be written: " + WindowsErrorText(cause)});
  }
  // Opened with no sharing, so that a second update's open fails until this one ends.
  const HANDLE file = CreateFileW(
      (folder / kLockFileName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
      OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
      nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD cause = GetLastError();
    return Unexpected(UpdateFailure{
        .reason = cause == ERROR_SHARING_VIOLATION || cause == ERROR_LOCK_VIOLATION
                      ? std::string("another zorvik-update is updating this folder; try again "
                                    "when it has finished")
                      : "cannot be written: " + WindowsErrorText(cause)});
  }
  return FolderLock(std::make_unique<Hold>(file));
}

}  // namespace zorvik
