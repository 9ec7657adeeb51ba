#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "data/file_stamp.hpp"
#include "lookup/address_database.hpp"

namespace zorvik {

// The name of the kept index in the data folder.
inline constexpr std::string_view kKeptIndexFileName = "zorvik-index.bin";

// The user's cache folder for Zorvik: $XDG_CACHE_HOME/zorvik or ~/.cache/zorvik, on Windows
// %LOCALAPPDATA%\Zorvik; empty when the environment names none.
std::filesystem::path UserCacheFolder();

// Where the kept index of a data folder may be, in the order they are tried: in the folder
// itself, then in the user's cache folder under a name of its own for each data folder.
std::vector<std::filesystem::path> KeptIndexPlaces(const std::filesystem::path& folder);

// The database from the first of those places whose index matches `stamps`; none otherwise.
std::optional<AddressDatabase> OpenKeptIndex(const std::filesystem::path& folder,
                                             const FolderStamps& stamps);

// The same, reading only what the answers for `queries` need (see ReadKeptIndexFor).
std::optional<AddressDatabase> OpenKeptIndexFor(const std::filesystem::path& folder,
                                                const FolderStamps& stamps,
                                                const PlainQueries& queries);

// Writes the kept index to the first place that can be written, through a temporary file
// renamed into place; the place written to, or none when no place could be.
std::optional<std::filesystem::path> WriteKeptIndex(const std::filesystem::path& folder,
                                                    const AddressDatabase& database,
                                                    const FolderStamps& stamps);

// The same on a thread of its own, from the arrays of `database`, which then holds the writer:
// the caller answers meanwhile, and the last copy of the database to go waits for the writer.
void WriteKeptIndexBehind(const std::filesystem::path& folder, AddressDatabase& database,
                          const FolderStamps& stamps);

// Loads the text files of `folder` and writes their kept index: for zorvik-update, right after
// it has replaced the files. False when the files do not load or no place could be written.
bool WriteIndexFor(const std::filesystem::path& folder);

}  // namespace zorvik
