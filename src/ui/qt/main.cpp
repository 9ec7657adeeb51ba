#include <QApplication>

#include "data/data_folder_choice.hpp"
#include "ui/qt/run_vorn.hpp"
#include "update/update_sources.hpp"

int main(int /*argc*/, char** argv) {
  // The program takes no command line; Qt sees only the program's name.
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  return zorvik::RunVorn(zorvik::ChooseDataFolder(zorvik::SystemDataFolderPlaces()).folder,
                         zorvik::RegistrySources());
}
