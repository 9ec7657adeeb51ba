/*
 * Replaces a file by way of a temporary one beside it. Write makes the StagedFile, Commit keeps
 * the old target under a second name and renames the new contents over it, and then either Restore
 * or DropBackup settles what was kept. The two paths staged_ and backup_, empty or not, together
 * with committed_ record how far an object has come. Destruction removes a file that is still
 * staged but leaves a backup alone, so after a commit the caller has to choose one of the two
 * calls.
 */
#include "update/staged_file.hpp"

#include <random>
#include <system_error>
#include <utility>

#include "data/load_error.hpp"
#include "update/file_calls.hpp"

namespace zorvik {
namespace {

std::string ErrorText(const std::filesystem::path& path, const std::string& reason) {
  return PathText(path) + ": " + reason;
}

// A failure whose reason is `reason`; the caller knows the location.
UpdateFailure Because(std::string reason) { return UpdateFailure{.reason = std::move(reason)}; }

// CandidateName draws from these characters and IsLeftoverOf accepts no others, so a change here
// or to the length or marks below makes files left by earlier runs go unrecognised.
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 6;
// The two marks must stay equally long: IsLeftoverOf takes the length of this one for both.
constexpr std::string_view kStagedMark = ".tmp-";
constexpr std::string_view kBackupMark = ".old-";

// A name beside the target that no other file is likely to have: "NAME", `mark` and six random
// characters.
std::filesystem::path CandidateName(const std::filesystem::path& target, std::string_view mark,
                                    std::mt19937& random) {
  std::string suffix(mark);
  for (std::size_t i = 0; i < kRandomLetters; ++i) {
    suffix += kLetters[random() % kLetters.size()];
  }
  auto name = target;
  name += suffix;
  return name;
}

std::mt19937 NewRandom() { return std::mt19937(std::random_device{}()); }

}  // namespace

StagedFile::StagedFile(std::filesystem::path target, std::filesystem::path staged)
    : target_(std::move(target)), staged_(std::move(staged)) {}

// The exchange leaves the source's staged path empty, which a plain move does not promise;
// otherwise its destructor could remove the file that this object now owns.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      staged_(std::exchange(other.staged_, {})),
      backup_(std::exchange(other.backup_, {})),
      committed_(std::exchange(other.committed_, false)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    // The object's own staged file has to go first, since its name is lost once staged_ is
    // overwritten.
    Discard();
    target_ = std::move(other.target_);
    staged_ = std::exchange(other.staged_, {});
    backup_ = std::exchange(other.backup_, {});
    committed_ = std::exchange(other.committed_, false);
  }
  return *this;
}

StagedFile::~StagedFile() { Discard(); }

void StagedFile::Discard() {
  if (!staged_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(staged_, ignored);
    staged_.clear();
  }
}

Expected<StagedFile, UpdateFailure> StagedFile::Write(const std::filesystem::path& target,
                                                      std::string_view bytes) {
  std::mt19937 random = NewRandom();
  // Only a name already taken leads to another try, 101 in all; other failures return at once.
  for (int tries = 0;; ++tries) {
    auto staged = CandidateName(target, kStagedMark, random);
    const FileCallOutcome written = WriteNewFile(staged, bytes);
    if (written.ok) {
      return StagedFile(target, std::move(staged));
    }
    // Under a taken name lies a file that this call did not make, so it is left alone.
    if (!written.name_taken) {
      std::error_code ignored;
      std::filesystem::remove(staged, ignored);  // a file cut short
    }
    if (!written.name_taken || tries == 100) {
      return Unexpected(Because(ErrorText(staged, written.reason)));
    }
  }
}

std::optional<UpdateFailure> StagedFile::Commit() {
  // A second Commit is refused here, and so is one after Restore, since staged_ is empty by then.
  if (staged_.empty() || committed_) {
    return Because("nothing staged for " + PathText(target_));
  }
  std::error_code error;
  // Looks at a link itself and not at what it points to, so a dangling link still counts as an old
  // target to keep.
  const auto type = std::filesystem::symlink_status(target_, error).type();
  if (type == std::filesystem::file_type::directory) {
    return Because(PathText(target_) + " is a folder");
  }
  // A second name for the old file keeps its contents for Restore; the rename below then
  // replaces the target in one step, so that it is never missing.
  if (type != std::filesystem::file_type::not_found) {
    std::mt19937 random = NewRandom();
    for (int tries = 0;; ++tries) {
      auto backup = CandidateName(target_, kBackupMark, random);
      const FileCallOutcome linked = AddName(target_, backup);
      if (linked.ok) {
        backup_ = std::move(backup);
        break;
      }
      if (linked.name_taken && tries < 100) {
        continue;
      }
      // Some file systems have no hard links; a copy keeps the contents as well.
      if (!linked.name_taken && type == std::filesystem::file_type::regular &&
          std::filesystem::copy_file(target_, backup, error)) {
        backup_ = std::move(backup);
        break;
      }
      if (error) {
        std::error_code ignored;
        std::filesystem::remove(backup, ignored);  // a copy cut short
        return Because("cannot keep the old file aside: " + ErrorText(backup, error.message()));
      }
      return Because("cannot keep the old file aside: " + ErrorText(backup, linked.reason));
    }
  }
  const FileCallOutcome renamed = RenameOver(staged_, target_);
  if (!renamed.ok) {
    // The target was not replaced, so the second name has nothing left to preserve.
    DropBackup();
    return Because(ErrorText(target_, renamed.reason));
  }
  // The temporary name is gone after the rename; an empty path keeps Discard from acting on it
  // later.
  staged_.clear();
  committed_ = true;
  return std::nullopt;
}

std::optional<UpdateFailure> StagedFile::Restore() {
  if (!committed_) {
    return Because("nothing committed for " + PathText(target_));
  }
  // No backup means that Commit found no target, so undoing it removes the new file. DropBackup
  // leaves backup_ empty as well, so Restore must not be called after it.
  if (backup_.empty()) {
    std::error_code error;
    std::filesystem::remove(target_, error);
    if (error) {
      return Because(ErrorText(target_, error.message()));
    }
  } else if (const FileCallOutcome renamed = RenameOver(backup_, target_); !renamed.ok) {
    return Because(ErrorText(target_, renamed.reason));
  }
  backup_.clear();
  committed_ = false;
  return std::nullopt;
}

void StagedFile::DropBackup() {
  if (!backup_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(backup_, ignored);
    backup_.clear();
  }
}

// The exact length is tested first, which keeps the substr calls below within the name. For the
// target "a.txt", "a.txt.tmp-x7k2p9" has 5 + 5 + 6 = 16 characters; what remains after the
// target's name is the mark and six characters from kLetters.
bool IsLeftoverOf(std::string_view name, std::string_view target_name) {
  if (name.size() != target_name.size() + kStagedMark.size() + kRandomLetters ||
      !name.starts_with(target_name)) {
    return false;
  }
  name.remove_prefix(target_name.size());
  const std::string_view mark = name.substr(0, kStagedMark.size());
  if (mark != kStagedMark && mark != kBackupMark) {
    return false;
  }
  return name.substr(mark.size()).find_first_not_of(kLetters) == std::string_view::npos;
}

void RemoveLeftovers(const std::filesystem::path& folder, std::string_view target_name) {
  std::error_code error;
  // The error_code forms keep a missing or unreadable folder from throwing; it just ends the loop,
  // as the clean-up reports nothing.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    // The type is that of the entry itself, so a link with a matching name stays.
    if (IsLeftoverOf(PathText(it->path().filename()), target_name) &&
        it->symlink_status(ignored).type() == std::filesystem::file_type::regular) {
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

std::optional<UpdateFailure> SyncFolder(const std::filesystem::path& folder) {
  const FileCallOutcome flushed = FlushFolder(folder);
  if (!flushed.ok) {
    return Because(ErrorText(folder, flushed.reason));
  }
  return std::nullopt;
}

}  // namespace zorvik
