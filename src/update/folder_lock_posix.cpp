/*
 * Locks a folder with flock on a descriptor of the folder itself. The FolderLock owns that
 * descriptor through Hold, so the lock lasts as long as the object, and moving the object moves
 * the lock.
 */
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "update/descriptor.hpp"
#include "update/folder_lock.hpp"

namespace zorvik {

struct FolderLock::Hold {
  Descriptor folder;
};

FolderLock::FolderLock(std::unique_ptr<Hold> hold) : hold_(std::move(hold)) {}
// Defaulted here and not in the header, because unique_ptr can delete a Hold only where the type
// is complete.
FolderLock::FolderLock(FolderLock&& other) noexcept = default;
FolderLock& FolderLock::operator=(FolderLock&& other) noexcept = default;
FolderLock::~FolderLock() = default;

Expected<FolderLock, UpdateFailure> FolderLock::Take(const std::filesystem::path& folder) {
  // The folder itself is locked, so that no lock file is left in it.
  auto hold = std::unique_ptr<Hold>(
      new Hold{Descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))});
  if (hold->folder.get() < 0) {
    return Unexpected(
        UpdateFailure{.reason = std::string("cannot be written: ") + std::strerror(errno)});
  }
  // With LOCK_NB a held lock fails at once with EWOULDBLOCK instead of waiting.
  if (flock(hold->folder.get(), LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since building the message may change errno.
    const int cause = errno;
    return Unexpected(UpdateFailure{
        .reason = cause == EWOULDBLOCK
                      ? std::string("another zorvik-update is updating this folder; try again "
                                    "when it has finished")
                      : std::string("cannot be locked: ") + std::strerror(cause)});
  }
  return FolderLock(std::move(hold));
}

}  // namespace zorvik
