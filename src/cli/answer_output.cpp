#include "cli/answer_output.hpp"

#include <cerrno>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorvik {
namespace {

#ifdef __linux__
// How far past the bytes being written the blocks are reserved: one reservation for many
// writes, little to give back at the end.
constexpr std::uint64_t kReservedAhead = std::uint64_t{8} << 20;
#endif

}  // namespace

void AnswerOutput::Start() {
  started_ = true;
#ifndef _WIN32
  // What the stream holds goes first; where it cannot be written, the stream's own writes
  // report the failure.
  if (std::fflush(out_) != 0 || fileno(out_) < 0) {
    return;
  }
  descriptor_ = fileno(out_);
#ifdef __linux__
  struct stat status {};
  const int flags = fcntl(descriptor_, F_GETFL);
  const off_t at = lseek(descriptor_, 0, SEEK_CUR);
  // Not in append mode, where others may be adding to the file too, nor within a file's bytes.
  if (fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode) && flags != -1 &&
      (flags & O_APPEND) == 0 && at >= 0 && at == status.st_size) {
    reserving_ = true;
    end_ = static_cast<std::uint64_t>(at);
    reserved_to_ = end_;
  }
#endif
#endif
}

void AnswerOutput::Reserve([[maybe_unused]] std::size_t size) {
#ifdef __linux__
  if (end_ + size <= reserved_to_) {
    return;
  }
  const std::uint64_t to = end_ + size + kReservedAhead;
  // The file's size stays as it is: the blocks past its end are only held for the writes.
  if (fallocate(descriptor_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reserved_to_),
                static_cast<off_t>(to - reserved_to_)) != 0) {
    // A file system that cannot, or a full disk, which the writes then report; some blocks
    // may be held all the same.
    reserving_ = false;
  }
  reserved_to_ = to;
  reserved_any_ = true;
#endif
}

bool AnswerOutput::Write(std::string_view bytes) {
  if (!started_) {
    Start();
  }
  if (descriptor_ < 0) {
    errno = 0;
    return std::fwrite(bytes.data(), 1, bytes.size(), out_) == bytes.size() &&
           std::fflush(out_) == 0;
  }
#ifndef _WIN32
  if (reserving_) {
    Reserve(bytes.size());
  }
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      if (written == 0) {
        errno = EIO;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    end_ += static_cast<std::uint64_t>(written);
  }
#endif
  return true;
}

void AnswerOutput::Finish() {
#ifdef __linux__
  if (!reserved_any_) {
    return;
  }
  reserved_any_ = false;
  reserving_ = false;
  // Cutting the file to its own size gives back the blocks past its end. Only while this
  // descriptor is at that end: where the file has grown past it, another writer's bytes are
  // there. Should it fail, the blocks stay held, and nothing else changes.
  struct stat status {};
  const off_t at = lseek(descriptor_, 0, SEEK_CUR);
  if (fstat(descriptor_, &status) == 0 && at == status.st_size &&
      ftruncate(descriptor_, status.st_size) != 0) {
    return;
  }
#endif
}

}  // namespace zorvik
