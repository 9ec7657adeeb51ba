#include "update/update_sources.hpp"

#include <system_error>
#include <vector>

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
    if (name != published) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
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
  if (base.empty() || base.back() != '/') {
    base += '/';
  }
  UpdateSources sources;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    sources[i] = RemoteSource(i, base + std::string(kPublished[i].file_name));
  }
  return sources;
}

Expected<UpdateSources, std::string> FolderSources(const std::filesystem::path& folder) {
  UpdateSources sources;
  std::string missing;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::vector<std::string> names = LocalNames(i);
    sources[i].registry = i;
    sources[i].local = true;
    for (const std::string& name : names) {
      const auto path = folder / name;
      if (IsFile(path)) {
        sources[i].location = path.string();
        auto digest = path;
        digest += ".md5";
        if (IsFile(digest)) {
          sources[i].digest_location = digest.string();
        }
        break;
      }
    }
    if (sources[i].location.empty()) {
      missing += missing.empty() ? "" : "; ";
      missing += std::string(kRegistryFiles[i].word) + " (";
      for (std::size_t n = 0; n < names.size(); ++n) {
        missing += (n == 0 ? "" : ", ") + names[n];
      }
      missing += ")";
    }
  }
  if (!missing.empty()) {
    return Unexpected(folder.string() + " lacks the statistics of " + missing);
  }
  return sources;
}

}  // namespace zorvik
