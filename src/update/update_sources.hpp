#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "data/data_folder.hpp"
#include "update/failure.hpp"

namespace zorvik {

// Where one registry's new statistics come from.
struct RegistrySource {
  std::size_t registry = 0;     // index into kRegistryFiles
  std::string location;         // URL, or a file's path when `local`
  std::string digest_location;  // its MD5 file the same way; empty when there is none
  bool local = false;
};

using UpdateSources = std::array<RegistrySource, kRegistryFiles.size()>;

// The registries' own published locations, over HTTPS, each with its MD5 file.
UpdateSources RegistrySources();

// The same file names, and their MD5 files, under one base URL.
UpdateSources MirrorSources(std::string_view base_url);

// The five files in a local folder, each under the registry's file name or the name in the
// data folder; a digest file "NAME.md5" beside a file is used when it exists. The error names
// what lies under those names but is not a file (a folder, a FIFO, ...), and the files that
// were looked for and not found.
Expected<UpdateSources, UpdateFailure> FolderSources(const std::filesystem::path& folder);

}  // namespace zorvik
