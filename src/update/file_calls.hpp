#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zorvik {

// The system calls behind StagedFile, one file for each system.

// How a file call ended. `reason` is the system's words for a failure, without the path.
struct FileCallOutcome {
  bool ok = false;
  bool name_taken = false;  // failed because something has the new name already
  std::string reason;
};

// Creates `path`, which must not exist yet, writes `bytes` to it and flushes them to disk.
// On a failure after the file was made, the file is left for the caller to remove.
FileCallOutcome WriteNewFile(const std::filesystem::path& path, std::string_view bytes);

// Gives the file `existing` the second name `alias`, which must not exist yet.
FileCallOutcome AddName(const std::filesystem::path& existing, const std::filesystem::path& alias);

// Renames `from` to `to` in one step, replacing the file there, and has the change written to
// disk before it returns where the system offers that.
FileCallOutcome RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a folder's entries to disk, so that renames inside it survive a crash.
FileCallOutcome FlushFolder(const std::filesystem::path& folder);

}  // namespace zorvik
