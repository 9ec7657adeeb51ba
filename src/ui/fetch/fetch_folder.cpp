/*
 * Picks the folder a fetch is to write to and prepares it just before use, leaving both the choice
 * and the preparation to the update code.
 */
#include "ui/fetch/fetch_folder.hpp"

#include "update/update_folder.hpp"

namespace zorvik {

std::filesystem::path FetchFolder(const std::filesystem::path& data_folder,
                                  const std::filesystem::path& users_folder) {
  return ChooseUpdateFolder(data_folder, users_folder).folder;
}

std::filesystem::path PreparedFetchFolder(const std::filesystem::path& fetch_folder,
                                          const std::filesystem::path& data_folder) {
  // The comparison comes first, so the data folder itself is never passed to PrepareUsersFolder.
  if (fetch_folder == data_folder || PrepareUsersFolder(fetch_folder, data_folder)) {
    return fetch_folder;
  }
  return data_folder;
}

}  // namespace zorvik
