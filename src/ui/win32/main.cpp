#include <windows.h>

#include "data/data_folder_choice.hpp"
#include "ui/win32/run_vorn.hpp"
#include "update/update_sources.hpp"

// The program takes no command line.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int show_command) {
  const zorvik::DataFolderPlaces places = zorvik::SystemDataFolderPlaces();
  const zorvik::DataFolderChoice choice = zorvik::ChooseDataFolder(places);
  // Only the shared folder gives way to the user's own; a folder named by ZORVIK_DATA is meant.
  const bool shared = choice.source == zorvik::DataFolderSource::kBesideProgram;
  return zorvik::RunVorn(instance, choice.folder, show_command, zorvik::RegistrySources(), {},
                         shared ? places.user_folder : std::filesystem::path());
}
