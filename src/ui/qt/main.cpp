#include <QApplication>

#include "data/data_folder_choice.hpp"
#include "ui/qt/background_start.hpp"
#include "ui/qt/run_vorn.hpp"
#include "update/update_sources.hpp"

int main(int /*argc*/, char** argv) {
  const zorvik::DataFolderPlaces places = zorvik::SystemDataFolderPlaces();
  const zorvik::DataFolderChoice choice = zorvik::ChooseDataFolder(places);
  const auto& data_folder = choice.folder;
  auto opening = zorvik::StartOpeningDatabase(data_folder);
  // Not waited for: it is done before the window's controls ask for the fonts, and if it were
  // not, Qt would read the configuration itself (the first one ready is kept).
  const auto fonts = zorvik::StartFontConfiguration();
  // The program takes no command line; Qt sees only the program's name.
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  // Only the shared folder gives way to the user's own; a folder named by ZORVIK_DATA is meant.
  const bool shared = choice.source == zorvik::DataFolderSource::kBesideProgram;
  return zorvik::RunVorn(data_folder, std::move(opening), zorvik::RegistrySources(), {},
                         shared ? places.user_folder : std::filesystem::path());
}
