#pragma once

#include <filesystem>
#include <optional>

namespace zorvik {

// Where a data folder can come from, highest first.
enum class DataFolderSource {
  kOption,         // --data
  kEnvironment,    // ZORVIK_DATA
  kUserFolder,     // the user's own: $XDG_DATA_HOME/zorvik, %LOCALAPPDATA%\Zorvik\data
  kBesideProgram,  // "data" beside the executable; the package links it to the shared folder
};

// The places a data folder may be in, as the caller finds them; an empty path is no place.
struct DataFolderPlaces {
  std::filesystem::path option;
  std::filesystem::path environment;
  std::filesystem::path user_folder;
  std::filesystem::path beside_program;
};

struct DataFolderChoice {
  std::filesystem::path folder;
  DataFolderSource source = DataFolderSource::kBesideProgram;
};

// The places on this system: ZORVIK_DATA, the user's folder and the folder beside the
// running executable, with `option` (--data, empty if not given).
DataFolderPlaces SystemDataFolderPlaces(const std::filesystem::path& option = {});

// The user's own data folder: $XDG_DATA_HOME/zorvik, where XDG_DATA_HOME is an absolute path,
// else ~/.local/share/zorvik; on Windows %LOCALAPPDATA%\Zorvik\data. Empty when the system
// names no home.
std::filesystem::path UserDataFolder();

// True when the folder holds the country file and every registry file.
bool HoldsDataFiles(const std::filesystem::path& folder);

// The folder the data is read from: the first of --data, ZORVIK_DATA, the user's folder when
// it holds the data files, and the folder beside the program.
DataFolderChoice ChooseDataFolder(const DataFolderPlaces& places);

}  // namespace zorvik
