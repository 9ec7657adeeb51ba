#include <windows.h>

#include <cwchar>

#include "update/folder_lock.hpp"
#include "update/windows_text.hpp"

namespace zorvik {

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
  const auto failed = [](DWORD cause) {
    return Unexpected(UpdateFailure{
        .reason = cause == ERROR_SHARING_VIOLATION
                      ? std::string("another zorvik-update is updating this folder; try again "
                                    "when it has finished")
                      : "cannot be written: " + WindowsErrorText(cause)});
  };
  // The lock is a file named after the folder's identity on its volume, which every spelling
  // of its path shares, and kept in the temporary folder, so that the data folder holds
  // nothing but data and any program may list it meanwhile.
  const HANDLE opened = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return failed(GetLastError());
  }
  BY_HANDLE_FILE_INFORMATION identity{};
  const bool known = GetFileInformationByHandle(opened, &identity) != 0;
  const DWORD cause = known ? ERROR_SUCCESS : GetLastError();
  CloseHandle(opened);
  if (!known) {
    return failed(cause);
  }
  if ((identity.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return failed(ERROR_DIRECTORY);
  }
  wchar_t temporary[MAX_PATH + 1] = L"";
  if (GetTempPathW(MAX_PATH + 1, temporary) == 0) {
    return failed(GetLastError());
  }
  wchar_t name[64] = L"";
  swprintf(name, 64, L"zorvik-update-%08lx-%08lx%08lx.lock", identity.dwVolumeSerialNumber,
           identity.nFileIndexHigh, identity.nFileIndexLow);
  // Shared with no one, so that a second update's open fails; Windows deletes the file when
  // the handle closes, which it does when the process ends, however it ends.
  const HANDLE lock = CreateFileW((std::filesystem::path(temporary) / name).c_str(),
                                  GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    return failed(GetLastError());
  }
  return FolderLock(std::make_unique<Hold>(lock));
}

}  // namespace zorvik
