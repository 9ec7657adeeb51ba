#include "cli/file_chunks.hpp"

#include <algorithm>
#include <cerrno>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorvik {
namespace {

// A read's bytes land where their place within a cache line is the same as in the file, so that
// the kernel copies whole lines.
constexpr std::size_t kCacheLine = 64;

#ifndef _WIN32
// Reads up to `size` bytes at `offset`, fewer only at the end of the file; -1 on an error.
ssize_t ReadAt(int descriptor, char* bytes, std::size_t size, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t now =
        pread(descriptor, bytes + got, size - got, static_cast<off_t>(offset + got));
    if (now < 0 && errno == EINTR) {
      continue;
    }
    if (now < 0) {
      return -1;
    }
    if (now == 0) {
      break;
    }
    got += static_cast<std::size_t>(now);
  }
  return static_cast<ssize_t>(got);
}
#endif

}  // namespace

std::optional<FileChunks::Extent> FileChunks::RegularFileExtent([[maybe_unused]] int descriptor) {
#ifdef _WIN32
  return std::nullopt;
#else
  struct stat status {};
  // A file that gives no size, as the kernel's own files under /proc do, holds only what a read
  // makes of it: it is read through.
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    return std::nullopt;
  }
  const off_t at = lseek(descriptor, 0, SEEK_CUR);
  if (at < 0) {
    return std::nullopt;
  }
  const auto start = static_cast<std::uint64_t>(at);
  return Extent{start, std::max(start, static_cast<std::uint64_t>(status.st_size))};
#endif
}

FileChunks::FileChunks(int descriptor, Extent extent, std::size_t longest_kept,
                       std::size_t chunk_size, std::size_t first_chunk_size)
    : descriptor_(descriptor),
      start_(extent.start),
      longest_kept_(longest_kept),
      chunk_size_(std::max<std::size_t>(chunk_size, 1)),
      first_chunk_size_(first_chunk_size == 0 ? chunk_size_
                                              : std::min(first_chunk_size, chunk_size_)),
      end_(extent.end) {}

std::uint64_t FileChunks::BeginOf(std::uint64_t number) const {
  std::uint64_t begin = start_;
  std::uint64_t size = first_chunk_size_;
  std::uint64_t before = 0;
  for (; before < number && size < chunk_size_; ++before) {
    begin += size;
    size = std::min<std::uint64_t>(chunk_size_, 2 * size);
  }
  return begin + (number - before) * chunk_size_;
}

FileChunks::Part FileChunks::Take() {
  const std::uint64_t number = next_part_.fetch_add(1);
  return {number, BeginOf(number), BeginOf(number + 1)};
}

void FileChunks::NoteEnd(std::uint64_t at) {
  std::uint64_t known = end_.load();
  while (at < known && !end_.compare_exchange_weak(known, at)) {
  }
}

std::optional<std::string_view> FileChunks::Read([[maybe_unused]] const Part& part,
                                                 [[maybe_unused]] std::string& storage) {
#ifdef _WIN32
  return std::nullopt;
#else
  const std::uint64_t end = end_.load();
  if (read_error_.load() != 0 || part.begin >= end) {
    return std::nullopt;
  }
  // The byte before the part tells whether a line starts at its first byte; the bytes after it,
  // up to one more than the longest kept, hold the end of its last line or show it to be long.
  const std::uint64_t from = part.begin == start_ ? part.begin : part.begin - 1;
  const std::size_t lead = part.begin - from;
  const std::size_t limit = lead + (part.end - part.begin);  // where the next part starts
  const std::size_t wanted = limit + longest_kept_ + 1;
  const std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, end - from));
  std::size_t place = 0;
  ssize_t got = 0;
  storage.resize_and_overwrite(asked + kCacheLine, [&](char* bytes, std::size_t) {
    const auto address = reinterpret_cast<std::uintptr_t>(bytes);
    place = (kCacheLine - address % kCacheLine + from % kCacheLine) % kCacheLine;
    got = ReadAt(descriptor_, bytes + place, asked, from);
    return place + static_cast<std::size_t>(std::max<ssize_t>(got, 0));
  });
  if (got < 0) {
    int expected = 0;
    read_error_.compare_exchange_strong(expected, errno);
    return std::nullopt;
  }
  const std::string_view bytes = std::string_view(storage).substr(place);
  if (bytes.size() < asked) {
    NoteEnd(from + bytes.size());  // the file was cut meanwhile
  }
  if (bytes.size() <= lead) {
    return std::nullopt;  // the part starts at or past the end
  }
  std::size_t first = 0;
  if (lead == 1) {
    const std::size_t line_end = bytes.find('\n');
    first = line_end == std::string_view::npos ? bytes.size() : line_end + 1;
  }
  if (first >= limit || first >= bytes.size()) {
    return bytes.substr(bytes.size(), 0);  // within a line that started before the part
  }
  // The last line that starts within the part ends at the first line end from the part's last
  // byte on.
  std::size_t last = bytes.size();
  if (bytes.size() > limit - 1) {
    const std::size_t line_end = bytes.find('\n', limit - 1);
    if (line_end != std::string_view::npos) {
      last = line_end + 1;
    } else if (bytes.size() == wanted) {
      // It runs on past the bytes read, so past the longest kept: its start is enough.
      const std::size_t before = limit < 2 ? std::string_view::npos : bytes.rfind('\n', limit - 2);
      const std::size_t line_start =
          before == std::string_view::npos ? first : std::max(first, before + 1);
      last = line_start + longest_kept_;
    }
  }
  return bytes.substr(first, last - first);
#endif
}

void FileChunks::Finish() {
#ifndef _WIN32
  // Should it fail, the offset stays where it was; the answers are all written already.
  [[maybe_unused]] const off_t moved =
      lseek(descriptor_, static_cast<off_t>(end_.load()), SEEK_SET);
#endif
}

}  // namespace zorvik
