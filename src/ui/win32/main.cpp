#include <windows.h>

#include "data/data_folder_choice.hpp"
#include "ui/win32/run_vorn.hpp"
#include "update/update_sources.hpp"

// The program takes no command line.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int show_command) {
  return zorvik::RunVorn(instance,
                         zorvik::ChooseDataFolder(zorvik::SystemDataFolderPlaces()).folder,
                         show_command, zorvik::RegistrySources());
}
