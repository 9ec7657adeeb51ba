/*
 * Carries out the file calls with POSIX system calls. Every failure passes through Failed, which
 * turns errno into the outcome's flag and text.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "update/descriptor.hpp"
#include "update/file_calls.hpp"

namespace zorvik {
namespace {

// EEXIST, from open with O_EXCL or from link, is what sets name_taken.
FileCallOutcome Failed(int error) { return {false, error == EEXIST, std::strerror(error)}; }

FileCallOutcome Done() { return {true, false, {}}; }

}  // namespace

FileCallOutcome WriteNewFile(const std::filesystem::path& path, std::string_view bytes) {
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (file.get() < 0) {
    return Failed(errno);
  }
  // One write may take only part of the bytes, so the loop drops what was written and goes on with
  // the rest.
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
    if (written < 0) {
      // A signal came before anything was written; the same bytes are tried again.
      if (errno == EINTR) {
        continue;
      }
      return Failed(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // Closed by hand because close can fail too, and a destructor could not report that.
  if (::fsync(file.get()) != 0 || ::close(file.Release()) != 0) {
    return Failed(errno);
  }
  return Done();
}

FileCallOutcome AddName(const std::filesystem::path& existing, const std::filesystem::path& alias) {
  return ::link(existing.c_str(), alias.c_str()) == 0 ? Done() : Failed(errno);
}

FileCallOutcome RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? Done() : Failed(errno);
}

FileCallOutcome FlushFolder(const std::filesystem::path& folder) {
  const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
    return Failed(errno);
  }
  return Done();
}

}  // namespace zorvik
