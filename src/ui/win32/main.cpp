#include <windows.h>

#include "data/file_access.hpp"
#include "ui/win32/run_vorn.hpp"
#include "update/update_sources.hpp"

// The program takes no command line.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int show_command) {
  return zorvik::RunVorn(instance, zorvik::ExecutableFolder() / "data", show_command,
                         zorvik::RegistrySources());
}
