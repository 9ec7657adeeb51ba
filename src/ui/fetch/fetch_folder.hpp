#pragma once

#include <filesystem>

namespace zorvik {

// The folder a first run offers to fetch into: `data_folder`, or the user's own folder when
// `data_folder` is the shared one (`users_folder` given) and this process cannot write it.
std::filesystem::path FetchFolder(const std::filesystem::path& data_folder,
                                  const std::filesystem::path& users_folder);

// Makes the user's folder ready when `fetch_folder` is not `data_folder`, and gives the folder
// to fetch into and load from: `fetch_folder`, or `data_folder` when the user's folder cannot
// be made, where the fetch then fails and says why.
std::filesystem::path PreparedFetchFolder(const std::filesystem::path& fetch_folder,
                                          const std::filesystem::path& data_folder);

}  // namespace zorvik
