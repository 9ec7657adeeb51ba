#include "cli/answer_output.hpp"

#include <algorithm>
#include <array>
#include <cerrno>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace zorvik {
namespace {

#ifndef _WIN32
// The most pieces one write call takes; more are written in further calls.
constexpr std::size_t kMostPieces = 16;
#endif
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

bool AnswerOutput::Write(std::span<const std::string_view> pieces) {
  if (!started_) {
    Start();
  }
  if (descriptor_ < 0) {
    errno = 0;
    for (const std::string_view piece : pieces) {
      if (std::fwrite(piece.data(), 1, piece.size(), out_) != piece.size()) {
        return false;
      }
    }
    return std::fflush(out_) == 0;
  }
#ifndef _WIN32
  std::array<iovec, kMostPieces> vectors{};
  std::size_t count = 0;
  std::size_t size = 0;
  for (const std::string_view piece : pieces.first(std::min(pieces.size(), kMostPieces))) {
    if (!piece.empty()) {
      // writev does not write through the pointer.
      vectors[count++] = {const_cast<char*>(piece.data()), piece.size()};
      size += piece.size();
    }
  }
  if (reserving_) {
    Reserve(size);
  }
  std::span<iovec> rest(vectors.data(), count);
  while (!rest.empty()) {
    const ssize_t written = writev(descriptor_, rest.data(), static_cast<int>(rest.size()));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      if (written == 0) {
        errno = EIO;
      }
      return false;
    }
    end_ += static_cast<std::uint64_t>(written);
    // Past the pieces written whole, and into the one cut short.
    auto left = static_cast<std::size_t>(written);
    while (!rest.empty() && left >= rest.front().iov_len) {
      left -= rest.front().iov_len;
      rest = rest.subspan(1);
    }
    if (!rest.empty()) {
      rest.front().iov_base = static_cast<char*>(rest.front().iov_base) + left;
      rest.front().iov_len -= left;
    }
  }
  if (pieces.size() > kMostPieces) {
    return Write(pieces.subspan(kMostPieces));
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
  // there.
  struct stat status {};
  const off_t at = lseek(descriptor_, 0, SEEK_CUR);
  if (fstat(descriptor_, &status) == 0 && at == status.st_size) {
    // Should it fail, the blocks stay held, and nothing else changes.
    [[maybe_unused]] const int cut = ftruncate(descriptor_, status.st_size);
  }
#endif
}

}  // namespace zorvik
