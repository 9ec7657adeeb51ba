#include "update/staged_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

#include "update/descriptor.hpp"

namespace zorvik {
namespace {

std::string ErrorText(const std::filesystem::path& path, int error) {
  return path.string() + ": " + std::strerror(error);
}

// A failure whose reason is `reason`; the caller knows the location.
UpdateFailure Because(std::string reason) { return UpdateFailure{.reason = std::move(reason)}; }

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 6;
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

std::optional<UpdateFailure> WriteAll(int fd, std::string_view bytes,
                                      const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Because(ErrorText(path, errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace

StagedFile::StagedFile(std::filesystem::path target, std::filesystem::path staged)
    : target_(std::move(target)), staged_(std::move(staged)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      staged_(std::exchange(other.staged_, {})),
      backup_(std::exchange(other.backup_, {})),
      committed_(std::exchange(other.committed_, false)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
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
  std::filesystem::path staged;
  int fd = -1;
  for (int tries = 0; fd < 0; ++tries) {
    staged = CandidateName(target, kStagedMark, random);
    fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || tries == 100)) {
      return Unexpected(Because(ErrorText(staged, errno)));
    }
  }
  Descriptor file(fd);
  // From here on the object owns the temporary file and removes it on every failure.
  StagedFile result(target, staged);
  if (auto error = WriteAll(file.get(), bytes, staged)) {
    return Unexpected(*error);
  }
  if (::fsync(file.get()) != 0) {
    return Unexpected(Because(ErrorText(staged, errno)));
  }
  if (::close(file.Release()) != 0) {
    return Unexpected(Because(ErrorText(staged, errno)));
  }
  return result;
}

std::optional<UpdateFailure> StagedFile::Commit() {
  if (staged_.empty() || committed_) {
    return Because("nothing staged for " + target_.string());
  }
  std::error_code error;
  const auto type = std::filesystem::symlink_status(target_, error).type();
  if (type == std::filesystem::file_type::directory) {
    return Because(target_.string() + " is a folder");
  }
  // A second name for the old file keeps its contents for Restore; the rename below then
  // replaces the target in one step, so that it is never missing.
  if (type != std::filesystem::file_type::not_found) {
    std::mt19937 random = NewRandom();
    for (int tries = 0;; ++tries) {
      auto backup = CandidateName(target_, kBackupMark, random);
      if (::link(target_.c_str(), backup.c_str()) == 0) {
        backup_ = std::move(backup);
        break;
      }
      const int link_error = errno;
      if (link_error == EEXIST && tries < 100) {
        continue;
      }
      // Some file systems have no hard links; a copy keeps the contents as well.
      if (link_error != EEXIST && type == std::filesystem::file_type::regular &&
          std::filesystem::copy_file(target_, backup, error)) {
        backup_ = std::move(backup);
        break;
      }
      if (error) {
        std::error_code ignored;
        std::filesystem::remove(backup, ignored);  // a copy cut short
        return Because("cannot keep the old file aside: " + backup.string() + ": " +
                       error.message());
      }
      return Because("cannot keep the old file aside: " + ErrorText(backup, link_error));
    }
  }
  std::filesystem::rename(staged_, target_, error);
  if (error) {
    DropBackup();
    return Because(target_.string() + ": " + error.message());
  }
  staged_.clear();
  committed_ = true;
  return std::nullopt;
}

std::optional<UpdateFailure> StagedFile::Restore() {
  if (!committed_) {
    return Because("nothing committed for " + target_.string());
  }
  std::error_code error;
  if (backup_.empty()) {
    std::filesystem::remove(target_, error);
  } else {
    std::filesystem::rename(backup_, target_, error);
  }
  if (error) {
    return Because(target_.string() + ": " + error.message());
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
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (IsLeftoverOf(it->path().filename().string(), target_name) &&
        it->symlink_status(ignored).type() == std::filesystem::file_type::regular) {
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

std::optional<UpdateFailure> SyncFolder(const std::filesystem::path& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) {
    return Because(ErrorText(folder, errno));
  }
  if (::fsync(fd.get()) != 0) {
    return Because(ErrorText(folder, errno));
  }
  return std::nullopt;
}

}  // namespace zorvik
