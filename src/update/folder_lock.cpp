#include "update/folder_lock.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace zorvik {

Expected<FolderLock, UpdateFailure> FolderLock::Take(const std::filesystem::path& folder) {
#ifdef _WIN32
  (void)folder;
  return FolderLock(-1);  // Windows keeps a file that is being renamed over from other writers
#else
  // The folder itself is locked, so that no lock file is left in it.
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    return Unexpected(
        UpdateFailure{.reason = std::string("cannot be written: ") + std::strerror(errno)});
  }
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    close(descriptor);
    return Unexpected(UpdateFailure{
        .reason = cause == EWOULDBLOCK
                      ? std::string("another zorvik-update is updating this folder; try again "
                                    "when it has finished")
                      : std::string("cannot be locked: ") + std::strerror(cause)});
  }
  return FolderLock(descriptor);
#endif
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  std::swap(descriptor_, other.descriptor_);
  return *this;
}

FolderLock::~FolderLock() {
#ifndef _WIN32
  if (descriptor_ >= 0) {
    close(descriptor_);
  }
#endif
}

}  // namespace zorvik
