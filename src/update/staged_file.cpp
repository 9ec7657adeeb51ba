#include "update/staged_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

namespace zorvik {
namespace {

std::string ErrorText(const std::filesystem::path& path, int error) {
  return path.string() + ": " + std::strerror(error);
}

// A name beside the target that no other file has: "NAME.tmp-" and six random characters.
std::filesystem::path CandidateName(const std::filesystem::path& target, std::mt19937& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix = ".tmp-";
  for (int i = 0; i < 6; ++i) {
    suffix += kLetters[random() % (sizeof kLetters - 1)];
  }
  auto name = target;
  name += suffix;
  return name;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::optional<std::string> WriteAll(int fd, std::string_view bytes,
                                    const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return ErrorText(path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace

StagedFile::StagedFile(std::filesystem::path target, std::filesystem::path staged)
    : target_(std::move(target)), staged_(std::move(staged)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), staged_(std::exchange(other.staged_, {})) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    staged_ = std::exchange(other.staged_, {});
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

Expected<StagedFile, std::string> StagedFile::Write(const std::filesystem::path& target,
                                                    std::string_view bytes) {
  std::mt19937 random(std::random_device{}());
  std::filesystem::path staged;
  int fd = -1;
  for (int tries = 0; fd < 0; ++tries) {
    staged = CandidateName(target, random);
    fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || tries == 100)) {
      return Unexpected(ErrorText(staged, errno));
    }
  }
  Descriptor file(fd);
  // From here on the object owns the temporary file and removes it on every failure.
  StagedFile result(target, staged);
  if (auto error = WriteAll(file.get(), bytes, staged)) {
    return Unexpected(*error);
  }
  if (::fsync(file.get()) != 0) {
    return Unexpected(ErrorText(staged, errno));
  }
  if (::close(file.Release()) != 0) {
    return Unexpected(ErrorText(staged, errno));
  }
  return result;
}

std::optional<std::string> StagedFile::Commit() {
  if (staged_.empty()) {
    return std::string("nothing staged for ") + target_.string();
  }
  std::error_code error;
  std::filesystem::rename(staged_, target_, error);
  if (error) {
    return target_.string() + ": " + error.message();
  }
  staged_.clear();
  return std::nullopt;
}

std::optional<std::string> SyncFolder(const std::filesystem::path& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) {
    return ErrorText(folder, errno);
  }
  if (::fsync(fd.get()) != 0) {
    return ErrorText(folder, errno);
  }
  return std::nullopt;
}

}  // namespace zorvik
