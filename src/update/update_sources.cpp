/*
 * Works out where each registry's statistics and their MD5 file are read from: the registries' own
 * servers, a mirror or a local folder. The first two join a base URL and a published file name and
 * look nothing up, while FolderSources inspects the disk and can fail. The results stand in the
 * order of kRegistryFiles, so one index serves that table, kPublished and UpdateSources alike.
 */
#include "update/update_sources.hpp"

#include <system_error>
#include <vector>

#include "data/file_access.hpp"
#include "data/load_error.hpp"

namespace zorvik {
namespace {

struct Published {
  std::string_view base_url;
  std::string_view file_name;
};

// In the order of kRegistryFiles. ARIN publishes only the extended file.
constexpr std::array<Published, kRegistryFiles.size()> kPublished{{
    {"https://ftp.afrinic.net/pub/stats/afrinic/", "delegated-afrinic-latest"},
    {"https://ftp.apnic.net/stats/apnic/", "delegated-apnic-latest"},
    {"https://ftp.arin.net/pub/stats/arin/", "delegated-arin-extended-latest"},
    {"https://ftp.lacnic.net/pub/stats/lacnic/", "delegated-lacnic-latest"},
    {"https://ftp.ripe.net/pub/stats/ripencc/", "delegated-ripencc-latest"},
}};

RegistrySource RemoteSource(std::size_t registry, std::string url) {
  RegistrySource source;
  source.registry = registry;
  // Has to come before the move below, after which `url` no longer has a known value.
  source.digest_location = url + ".md5";
  source.location = std::move(url);
  return source;
}

// The names a registry's file may have in a local folder, in order of preference.
std::vector<std::string> LocalNames(std::size_t registry) {
  const std::string word(kRegistryFiles[registry].word);
  const std::string published(kPublished[registry].file_name);
  std::vector<std::string> names{published};
  for (std::string name :
       {"delegated-" + word + "-latest", "delegated-" + word + "-extended-latest",
        std::string(kRegistryFiles[registry].file_name)}) {
    // A pattern may equal the published name, which is already first; a repeat would be looked up
    // twice and listed twice in the error.
    if (name != published) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

// Follows links, so a link to a regular file counts as one. A failed query gives a type that is
// not regular instead of an exception.
std::filesystem::file_type TypeOf(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::status(path, error).type();
}

void Append(std::string& list, std::string_view separator, const std::string& item) {
  // The first item gets no separator: "a" and "b" with "; " become "a; b".
  list += list.empty() ? "" : separator;
  list += item;
}

}  // namespace

UpdateSources RegistrySources() {
  UpdateSources sources;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    sources[i] =
        RemoteSource(i, std::string(kPublished[i].base_url) + std::string(kPublished[i].file_name));
  }
  return sources;
}

UpdateSources MirrorSources(std::string_view base_url) {
  std::string base(base_url);
  // back() must not be called on an empty string, hence the first test. "m/stats" and "m/stats/"
  // lead to the same URLs.
  if (base.empty() || base.back() != '/') {
    base += '/';
  }
  UpdateSources sources;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    sources[i] = RemoteSource(i, base + std::string(kPublished[i].file_name));
  }
  return sources;
}

Expected<UpdateSources, UpdateFailure> FolderSources(const std::filesystem::path& folder) {
  UpdateSources sources;
  std::string missing;
  std::string not_files;  // entries under a registry's names that cannot be statistics
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::vector<std::string> names = LocalNames(i);
    sources[i].registry = i;
    sources[i].local = true;
    // What lies under this registry's names without being a regular file; it is reported only if
    // none of the names leads to one.
    std::string others;
    for (const std::string& name : names) {
      const auto path = folder / name;
      const auto type = TypeOf(path);
      // The first name with a regular file wins, and the digest is looked for beside that file
      // alone.
      if (type == std::filesystem::file_type::regular) {
        sources[i].location = PathText(path);
        auto digest = path;
        digest += ".md5";
        const auto digest_type = TypeOf(digest);
        if (digest_type == std::filesystem::file_type::regular) {
          sources[i].digest_location = PathText(digest);
        } else if (digest_type != std::filesystem::file_type::not_found) {
          // A digest name taken by something else is an error, since passing over it would leave
          // the file without its check. A digest that is simply absent leaves digest_location
          // empty.
          Append(not_files, "; ", PathText(digest) + " is " + std::string(KindOfFile(digest_type)));
        }
        break;
      }
      if (type != std::filesystem::file_type::not_found) {
        Append(others, "; ", PathText(path) + " is " + std::string(KindOfFile(type)));
      }
    }
    if (sources[i].location.empty()) {
      // The entry that was found explains the failure, so the registry is not also listed as
      // missing.
      if (!others.empty()) {
        Append(not_files, "; ", others);
        continue;
      }
      std::string list;
      for (const std::string& name : names) {
        Append(list, ", ", name);
      }
      // Reads as "WORD (NAME, NAME)", with the names in the order they were tried.
      Append(missing, "; ", std::string(kRegistryFiles[i].word) + " (" + list + ")");
    }
  }
  std::string problems = not_files;
  if (!missing.empty()) {
    Append(problems, "; ", PathText(folder) + " lacks the statistics of " + missing);
  }
  // The loop goes on past a registry with a problem, so that one error can cover several of them.
  if (!problems.empty()) {
    return Unexpected(UpdateFailure{.reason = problems});
  }
  return sources;
}

}  // namespace zorvik
