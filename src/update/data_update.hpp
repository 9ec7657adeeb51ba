#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "data/registry_check.hpp"
#include "update/download.hpp"
#include "update/failure.hpp"
#include "update/update_sources.hpp"

namespace zorvik {

struct UpdateHooks {
  // While a file arrives: its name, the bytes so far and the announced size (0 if unknown).
  std::function<void(std::string_view file, std::uint64_t received, std::uint64_t total)> progress;
  // Polled between steps and during transfers, on Windows from a second thread as well; true
  // abandons the update.
  std::function<bool()> cancelled;
  // Put in files older than those in the folder (by their version lines' dates); otherwise
  // such a file fails the update and nothing changes.
  bool allow_older = false;
};

// One registry file that was put into the data folder.
struct UpdatedFile {
  std::string file_name;  // its name in the data folder
  std::string location;   // where it came from
  std::uint64_t bytes = 0;
  bool digest_checked = false;
  RegistryCheck check;
  std::string date;           // from its version line, YYYY-MM-DD; empty if it has none
  std::string replaced_date;  // of the file it replaced, the same way
};

// Fetches and verifies all five registry files, then puts them into `data_folder` under their
// data-folder names. When any file fails, nothing in the folder is changed: files already
// replaced get their old contents back (`left_new` lists any that could not). First it removes
// the temporary files that an earlier run, killed, left in the folder.
Expected<std::vector<UpdatedFile>, UpdateFailure> UpdateDataFolder(
    const std::filesystem::path& data_folder, const UpdateSources& sources,
    const TransferSettings& transfer, const UpdateHooks& hooks);

}  // namespace zorvik
