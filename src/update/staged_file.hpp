#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace zorvik {

// New contents for a file, written to a temporary file beside it and flushed to disk, so that
// replacing the file is one rename: readers see the old file or the new one, never a mix.
// Until Commit succeeds the target is untouched, and the temporary file goes with the object.
class StagedFile {
 public:
  // Writes `bytes` to a new temporary file in `target`'s folder and flushes it to disk.
  static Expected<StagedFile, std::string> Write(const std::filesystem::path& target,
                                                 std::string_view bytes);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // The temporary file, to check before committing.
  [[nodiscard]] const std::filesystem::path& staged_path() const { return staged_; }
  [[nodiscard]] const std::filesystem::path& target() const { return target_; }

  // Renames the temporary file over the target; the error says why it could not.
  std::optional<std::string> Commit();

 private:
  StagedFile(std::filesystem::path target, std::filesystem::path staged);
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path staged_;  // empty once committed or discarded
};

// Flushes a folder's entries to disk, so that renames inside it survive a crash.
std::optional<std::string> SyncFolder(const std::filesystem::path& folder);

}  // namespace zorvik
