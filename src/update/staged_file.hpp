#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "update/failure.hpp"

namespace zorvik {

// New contents for a file, written to a temporary file beside it and flushed to disk, so that
// replacing the file is one rename: readers see the old file or the new one, never a mix.
// Until Commit succeeds the target is untouched, and the temporary file goes with the object.
// Commit keeps the old file aside under a second name until DropBackup, so that Restore can
// put it back. The temporary file is "NAME.tmp-" and six letters or digits, the old one
// "NAME.old-" and six; a run that was killed leaves them, and RemoveLeftovers finds them by
// these names.
class StagedFile {
 public:
  // Writes `bytes` to a new temporary file in `target`'s folder and flushes it to disk.
  static Expected<StagedFile, UpdateFailure> Write(const std::filesystem::path& target,
                                                   std::string_view bytes);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // The temporary file, to check before committing.
  [[nodiscard]] const std::filesystem::path& staged_path() const { return staged_; }
  [[nodiscard]] const std::filesystem::path& target() const { return target_; }

  // Keeps the old target aside, then renames the temporary file over it; the error says why it
  // could not, and the target is then as it was.
  std::optional<UpdateFailure> Commit();
  // After a commit, gives the target its old contents back, or removes it when there was none.
  std::optional<UpdateFailure> Restore();
  // After a commit, removes the old contents kept aside.
  void DropBackup();

 private:
  StagedFile(std::filesystem::path target, std::filesystem::path staged);
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path staged_;  // empty once committed or discarded
  std::filesystem::path backup_;  // the old target's second name; empty when there is none
  bool committed_ = false;
};

// Whether `name` is one of the temporary or kept-aside files that StagedFile makes for a target
// named `target_name`.
bool IsLeftoverOf(std::string_view name, std::string_view target_name);

// Removes the files of `folder` that IsLeftoverOf `target_name`, regular files only.
void RemoveLeftovers(const std::filesystem::path& folder, std::string_view target_name);

// Flushes a folder's entries to disk, so that renames inside it survive a crash.
std::optional<UpdateFailure> SyncFolder(const std::filesystem::path& folder);

}  // namespace zorvik
