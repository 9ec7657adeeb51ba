#pragma once

#include <filesystem>

namespace zorvik {

// Where an update of a data folder writes.
struct UpdateFolder {
  enum class Kind {
    kAsChosen,      // the folder itself
    kUsersInstead,  // the user's own folder, since the shared one cannot be written
  };
  std::filesystem::path folder;
  Kind kind = Kind::kAsChosen;
};

// Whether this process may make files in the folder: tried, since permissions alone do not
// tell (a read-only mount, Windows' access lists).
bool CanWriteFolder(const std::filesystem::path& folder);

// The folder an update of `shared` writes. A shared folder that this process cannot write
// gives way to `users_folder`, so that a user without the right to update the installed data
// can still fetch their own; an empty `users_folder` means the folder is not the shared one.
// Nothing is made here: see PrepareUsersFolder.
UpdateFolder ChooseUpdateFolder(const std::filesystem::path& shared,
                                const std::filesystem::path& users_folder);

// Makes the user's folder when missing and copies in the shared folder's country file when it
// has none; false when the folder cannot be made.
bool PrepareUsersFolder(const std::filesystem::path& users_folder,
                        const std::filesystem::path& shared);

}  // namespace zorvik
