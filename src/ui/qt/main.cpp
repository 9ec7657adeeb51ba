#include <QApplication>

#include "data/data_folder_choice.hpp"
#include "ui/qt/background_start.hpp"
#include "ui/qt/run_vorn.hpp"
#include "update/update_sources.hpp"

int main(int /*argc*/, char** argv) {
  const auto data_folder = zorvik::ChooseDataFolder(zorvik::SystemDataFolderPlaces()).folder;
  auto opening = zorvik::StartOpeningDatabase(data_folder);
  auto fonts = zorvik::StartFontConfiguration();
  // The program takes no command line; Qt sees only the program's name.
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  fonts.wait();
  return zorvik::RunVorn(data_folder, std::move(opening), zorvik::RegistrySources());
}
