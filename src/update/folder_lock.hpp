#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/expected.hpp"
#include "update/failure.hpp"

namespace zorvik {

// Holds a data folder for one update at a time, so that one run never takes another's
// temporary files for the leftovers of a killed run. The system lets go of it when the
// process ends, however it ends.
class FolderLock {
 public:
  // Fails at once, with the reason, when another update holds the folder.
  static Expected<FolderLock, UpdateFailure> Take(const std::filesystem::path& folder);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  struct Hold;  // what the system holds the lock by, released when it goes
  explicit FolderLock(std::unique_ptr<Hold> hold);

  std::unique_ptr<Hold> hold_;
};

}  // namespace zorvik
