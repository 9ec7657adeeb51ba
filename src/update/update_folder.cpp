/*
 * Decides whether an update writes to the shared data folder or to the user's own, and makes the
 * latter ready. ChooseUpdateFolder finds out by making and removing a probe file;
 * PrepareUsersFolder is a separate step for when the user's folder was chosen.
 */
#include "update/update_folder.hpp"

#include <cstdio>
#include <system_error>

#include "data/data_folder.hpp"

namespace zorvik {
namespace {

bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

bool CanWriteFolder(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / ".zorvik-update-probe";
  std::FILE* file =
#ifdef _WIN32
      _wfopen(probe.c_str(), L"wb");
#else
      std::fopen(probe.c_str(), "wb");
#endif
  if (file == nullptr) {
    return false;
  }
  std::fclose(file);
  std::error_code error;
  std::filesystem::remove(probe, error);
  return true;
}

UpdateFolder ChooseUpdateFolder(const std::filesystem::path& shared,
                                const std::filesystem::path& users_folder) {
  // The write test comes last, so no probe is made when there is no other folder to turn to.
  if (users_folder.empty() || users_folder == shared || CanWriteFolder(shared)) {
    return {shared, UpdateFolder::Kind::kAsChosen};
  }
  return {users_folder, UpdateFolder::Kind::kUsersInstead};
}

bool PrepareUsersFolder(const std::filesystem::path& users_folder,
                        const std::filesystem::path& shared) {
  std::error_code error;
  std::filesystem::create_directories(users_folder, error);
  // Asks about the folder itself, because create_directories also returns false when it already
  // exists.
  if (!IsFolder(users_folder)) {
    return false;
  }
  const std::filesystem::path country = users_folder / kCountryFileName;
  // A country file already there is kept, and a failed copy does not change the result.
  if (!std::filesystem::exists(country, error)) {
    std::filesystem::copy_file(shared / kCountryFileName, country, error);
  }
  return true;
}

}  // namespace zorvik
