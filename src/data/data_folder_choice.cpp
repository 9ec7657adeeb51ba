/*
 * Works out which folder the data files are read from. SystemDataFolderPlaces gathers the
 * candidates from the option, the environment and the executable's location, and ChooseDataFolder
 * takes one by rank. Only the user's folder has to hold the files to be chosen; a folder named by
 * the option or the environment is returned even when it lacks them.
 */
#include "data/data_folder_choice.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "data/data_folder.hpp"
#include "data/file_access.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zorvik {
namespace {

// An environment variable's value as a path; empty when it is unset or empty.
std::filesystem::path EnvironmentPath(const char* name) {
#ifdef _WIN32
  // The wide form, so that a name outside the ANSI code page comes through.
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  // Without a buffer the call returns the length with the terminating zero: 0 for an unset
  // variable, 1 for an empty one.
  if (length <= 1) {
    return {};
  }
  std::wstring value(length, L'\0');
  // The second call returns the length without the zero, which trims value to the text: for C:\x,
  // 5 and then 4.
  value.resize(GetEnvironmentVariableW(wide.c_str(), value.data(), length));
  return std::filesystem::path(value);
#else
  const char* value = std::getenv(name);
  return value == nullptr ? std::filesystem::path() : std::filesystem::path(value);
#endif
}

bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  // The overload with an error code does not throw; a path that cannot be examined counts as no
  // regular file.
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::filesystem::path UserDataFolder() {
#ifdef _WIN32
  const std::filesystem::path local = EnvironmentPath("LOCALAPPDATA");
  // An empty base is returned as it is: joined with the names it would become a path relative to
  // the current folder.
  return local.empty() ? local : local / "Zorvik" / "data";
#else
  // The XDG base directory rules: a relative XDG_DATA_HOME is to be ignored.
  const std::filesystem::path xdg = EnvironmentPath("XDG_DATA_HOME");
  // An unset variable gives an empty path, which is not absolute either, so it also falls through
  // to HOME.
  if (xdg.is_absolute()) {
    return xdg / "zorvik";
  }
  const std::filesystem::path home = EnvironmentPath("HOME");
  return home.empty() ? home : home / ".local" / "share" / "zorvik";
#endif
}

DataFolderPlaces SystemDataFolderPlaces(const std::filesystem::path& option) {
  const std::filesystem::path program = ExecutableFolder();
  return {option, EnvironmentPath("ZORVIK_DATA"), UserDataFolder(),
          program.empty() ? program : program / "data"};
}

bool HoldsDataFiles(const std::filesystem::path& folder) {
  // An empty folder is refused first, since joining it with a file name would look in the current
  // folder.
  if (folder.empty() || !IsRegularFile(folder / kCountryFileName)) {
    return false;
  }
  for (const RegistryFile& registry : kRegistryFiles) {
    if (!IsRegularFile(folder / registry.file_name)) {
      return false;
    }
  }
  return true;
}

DataFolderChoice ChooseDataFolder(const DataFolderPlaces& places) {
  if (!places.option.empty()) {
    return {places.option, DataFolderSource::kOption};
  }
  if (!places.environment.empty()) {
    return {places.environment, DataFolderSource::kEnvironment};
  }
  if (HoldsDataFiles(places.user_folder)) {
    return {places.user_folder, DataFolderSource::kUserFolder};
  }
  // The last resort is not checked for its files, and is empty when the executable's folder is
  // unknown.
  return {places.beside_program, DataFolderSource::kBesideProgram};
}

}  // namespace zorvik
