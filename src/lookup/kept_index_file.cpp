#include "lookup/kept_index_file.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "base/checksum.hpp"
#include "base/mapped_file.hpp"
#include "lookup/kept_index.hpp"

namespace zorvik {
namespace {

std::filesystem::path EnvironmentPath(const char* name) {
#ifdef _WIN32
  std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide_name.c_str());
#else
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read, never set
#endif
  return value == nullptr || *value == 0 ? std::filesystem::path() : std::filesystem::path(value);
}

// A file name of its own for each data folder in the cache folder.
std::filesystem::path CacheFileName(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) {
    absolute = folder;
  }
  const std::u8string text = absolute.lexically_normal().u8string();
  const std::uint64_t hash = ContentChecksum(std::as_bytes(std::span(text)));
  char name[40];
  std::snprintf(name, sizeof name, "index-%016llx.bin", static_cast<unsigned long long>(hash));
  return name;
}

std::FILE* OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

bool SeekTo(std::FILE* file, std::size_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef _WIN32
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// Writes the kept index of `database` into a new file, straight from its arrays.
bool WriteFile(const std::filesystem::path& path, const AddressDatabase& database,
               const FolderStamps& stamps) {
  std::FILE* file = nullptr;
#ifdef _WIN32
  file = _wfopen(path.c_str(), L"wbx");
#else
  file = std::fopen(path.c_str(), "wbx");
#endif
  if (file == nullptr) {
    return false;
  }
  std::size_t position = 0;
  const bool written = WriteKeptIndexBytes(
      database, stamps, [&](std::size_t offset, std::span<const std::byte> bytes) {
        if (offset != position && !SeekTo(file, offset)) {
          return false;
        }
        position = offset + bytes.size();
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
      });
  return std::fclose(file) == 0 && written;
}

// Removes the temporary files that writers of `path` ended before renaming (a process killed
// while it wrote), each as large as the index. One of a writer that is still at work is younger
// than a minute; should it be older, that writer's rename fails and it leaves the index as it
// was, which the next open builds again.
void RemoveLeftTemporaries(const std::filesystem::path& path) {
  const std::string prefix = path.filename().string() + ".tmp-";
  std::error_code error;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (std::filesystem::directory_iterator entry(path.parent_path(), error), end;
       !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    if (entry->path().filename().string().starts_with(prefix) &&
        now - entry->last_write_time(ignored) > std::chrono::minutes(1) && !ignored) {
      std::filesystem::remove(entry->path(), ignored);
    }
  }
}

// Writes the kept index to a temporary file beside `path` and renames it into place, so that a
// reader sees the old file or the new one whole, and two writers at once do not mix their bytes.
bool WriteInPlace(const std::filesystem::path& path, const AddressDatabase& database,
                  const FolderStamps& stamps) {
  RemoveLeftTemporaries(path);
  std::random_device device;
  std::filesystem::path temporary = path;
  temporary += ".tmp-" + std::to_string(device()) + std::to_string(device());
  if (!WriteFile(temporary, database, stamps)) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  if (!ReplaceFile(temporary, path)) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path UserCacheFolder() {
#ifdef _WIN32
  const std::filesystem::path local = EnvironmentPath("LOCALAPPDATA");
  return local.empty() ? local : local / "Zorvik";
#else
  const std::filesystem::path cache = EnvironmentPath("XDG_CACHE_HOME");
  if (cache.is_absolute()) {
    return cache / "zorvik";
  }
  const std::filesystem::path home = EnvironmentPath("HOME");
  return home.empty() ? home : home / ".cache" / "zorvik";
#endif
}

std::vector<std::filesystem::path> KeptIndexPlaces(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> places{folder / kKeptIndexFileName};
  const std::filesystem::path cache = UserCacheFolder();
  if (!cache.empty()) {
    places.push_back(cache / CacheFileName(folder));
  }
  return places;
}

namespace {

// The first kept index of the folder's places that `read` takes, mapped.
using KeptIndexRead = std::optional<AddressDatabase> (*)(std::span<const std::byte>,
                                                         std::shared_ptr<const void>,
                                                         const FolderStamps&);
std::optional<AddressDatabase> OpenMapped(const std::filesystem::path& folder,
                                          const FolderStamps& stamps, KeptIndexRead read) {
  for (const std::filesystem::path& place : KeptIndexPlaces(folder)) {
    auto mapped = MappedFile::Open(place);
    if (mapped == nullptr) {
      continue;
    }
    const std::span<const std::byte> bytes = mapped->bytes();
    auto database = read(bytes, std::move(mapped), stamps);
    if (database) {
      return database;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<AddressDatabase> OpenKeptIndex(const std::filesystem::path& folder,
                                             const FolderStamps& stamps) {
  return OpenMapped(folder, stamps, ReadKeptIndex);
}

std::optional<AddressDatabase> OpenKeptIndexFor(const std::filesystem::path& folder,
                                                const FolderStamps& stamps,
                                                const PlainQueries& queries) {
  // Read, not mapped: the system maps a file's pages in large runs, so that a few reads would
  // bring megabytes of the index into the process. The buffer's pages that no part is read into
  // are never touched and cost no memory.
  for (const std::filesystem::path& place : KeptIndexPlaces(folder)) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(place, error);
    if (error || size == 0 || size > SIZE_MAX) {
      continue;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenForReading(place), std::fclose);
    std::shared_ptr<std::byte[]> buffer(new (std::nothrow) std::byte[size]);
    if (file == nullptr || buffer == nullptr) {
      continue;
    }
    // Each part straight into its place with one read: through the stream's own buffer a part
    // took several.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    const std::span<std::byte> bytes(buffer.get(), static_cast<std::size_t>(size));
    const KeptIndexFill fill = [&](std::size_t offset, std::size_t length) {
      return offset <= bytes.size() && length <= bytes.size() - offset &&
             SeekTo(file.get(), offset) &&
             std::fread(bytes.data() + offset, 1, length, file.get()) == length;
    };
    auto database = ReadKeptIndexFor(bytes, buffer, stamps, queries, fill);
    if (database) {
      return database;
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> WriteKeptIndex(const std::filesystem::path& folder,
                                                    const AddressDatabase& database,
                                                    const FolderStamps& stamps) {
  for (const std::filesystem::path& place : KeptIndexPlaces(folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(place.parent_path(), ignored);
    if (WriteInPlace(place, database, stamps)) {
      return place;
    }
  }
  return std::nullopt;
}

bool WriteIndexFor(const std::filesystem::path& folder) {
  try {
    const auto stamps = StampsOfFolder(folder);
    if (!stamps) {
      return false;
    }
    const auto database = LoadAddressDatabase(folder);
    return database && StampsOfFolder(folder) == stamps &&
           WriteKeptIndex(folder, *database, *stamps).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

void WriteKeptIndexBehind(const std::filesystem::path& folder, AddressDatabase& database,
                          const FolderStamps& stamps) {
  // The writer's copy shares the arrays but not the writer, so the writer does not wait for
  // itself.
  AddressDatabase arrays = database;
  try {
    database.index_writer =
        std::make_shared<const std::jthread>([folder, arrays = std::move(arrays), stamps] {
          try {
            WriteKeptIndex(folder, arrays, stamps);
          } catch (const std::exception&) {
            // No index this time; the next open builds it again.
          }
        });
  } catch (const std::exception&) {
    // No thread to be had: written here, as before the caller answers.
    WriteKeptIndex(folder, database, stamps);
  }
}

Expected<AddressDatabase, LoadError> OpenAddressDatabase(const std::filesystem::path& folder) {
  try {
    // The stamps are taken before the files are read: a file changed while it is read then
    // differs from them at the next start, and its index is built anew.
    const auto stamps = StampsOfFolder(folder);
    if (stamps) {
      if (auto kept = OpenKeptIndex(folder, *stamps)) {
        return std::move(*kept);
      }
    }
    auto database = LoadAddressDatabase(folder);
    if (database && stamps && StampsOfFolder(folder) == stamps) {
      WriteKeptIndexBehind(folder, *database, *stamps);
    }
    return database;
  } catch (const std::exception& error) {
    return Unexpected(LoadError{folder, 0, std::string("cannot be loaded: ") + error.what()});
  }
}

namespace {

// The database that `open` gives from the folder's kept index for its stamps; when it gives none,
// OpenAddressDatabase's, which reports what is wrong.
template <typename OpenKept>
Expected<AddressDatabase, LoadError> OpenKeptOrWhole(const std::filesystem::path& folder,
                                                     OpenKept open) {
  try {
    if (const auto stamps = StampsOfFolder(folder)) {
      if (auto kept = open(*stamps)) {
        return std::move(*kept);
      }
    }
  } catch (const std::exception&) {
    // Opened the usual way below.
  }
  return OpenAddressDatabase(folder);
}

}  // namespace

Expected<AddressDatabase, LoadError> OpenAddressDatabaseFor(const std::filesystem::path& folder,
                                                            const PlainQueries& queries) {
  return OpenKeptOrWhole(folder, [&](const FolderStamps& stamps) {
    return OpenKeptIndexFor(folder, stamps, queries);
  });
}

Expected<AddressDatabase, LoadError> OpenAddressDatabaseForIpv4(
    const std::filesystem::path& folder) {
  return OpenKeptOrWhole(folder, [&](const FolderStamps& stamps) {
    return OpenMapped(folder, stamps, ReadKeptIpv4Index);
  });
}

}  // namespace zorvik
