/*
 * Maps a whole file for reading, with Windows or POSIX calls as the platform decides at compile
 * time. Open gets a handle, asks for the size, maps the file and lets the handle go, so that in
 * the end only the view needs releasing. The object built around the view does that in its
 * destructor; until it exists, a step that fails must itself release what the earlier ones
 * acquired.
 */
#include "base/mapped_file.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <new>

namespace zorvik {

#ifdef _WIN32

std::shared_ptr<const MappedFile> MappedFile::Open(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  LARGE_INTEGER size{};
  HANDLE mapping = nullptr;
  // A mapping of zero length cannot be made, so an empty file leaves `mapping` null and ends like
  // a failure.
  if (GetFileSizeEx(file, &size) != 0 && size.QuadPart > 0) {
    mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  }
  CloseHandle(file);  // the mapping keeps the file open
  if (mapping == nullptr) {
    return nullptr;
  }
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);  // the view keeps the mapping
  if (view == nullptr) {
    return nullptr;
  }
  // nothrow gives null instead of an exception, so that the view, which nothing owns yet, can
  // still be unmapped.
  auto* mapped = new (std::nothrow)
      MappedFile(static_cast<const std::byte*>(view), static_cast<std::size_t>(size.QuadPart));
  if (mapped == nullptr) {
    UnmapViewOfFile(view);
    return nullptr;
  }
  return std::shared_ptr<const MappedFile>(mapped);
}

MappedFile::~MappedFile() { UnmapViewOfFile(data_); }

#else

std::shared_ptr<const MappedFile> MappedFile::Open(const std::filesystem::path& path) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    return nullptr;
  }
  struct stat status {};
  // mmap reports failure as MAP_FAILED, not null; starting from it lets a failed fstat, an empty
  // file and a failed mmap share one test.
  void* view = MAP_FAILED;
  if (::fstat(file, &status) == 0 && status.st_size > 0) {
    view =
        ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_SHARED, file, 0);
  }
  ::close(file);  // the mapping keeps the file
  if (view == MAP_FAILED) {
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  auto* mapped = new (std::nothrow) MappedFile(static_cast<const std::byte*>(view), size);
  if (mapped == nullptr) {
    ::munmap(view, size);
    return nullptr;
  }
  return std::shared_ptr<const MappedFile>(mapped);
}

MappedFile::~MappedFile() {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): munmap takes the pointer mmap gave
  ::munmap(const_cast<std::byte*>(data_), size_);
}

#endif

}  // namespace zorvik
