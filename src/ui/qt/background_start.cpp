#include "ui/qt/background_start.hpp"

#include <fontconfig/fontconfig.h>

#include <utility>

namespace zorvik {

DatabaseOpening StartOpeningDatabase(std::filesystem::path data_folder) {
  return std::async(std::launch::async | std::launch::deferred, [folder = std::move(data_folder)] {
    return OpenAddressDatabaseForIpv4(folder);
  });
}

std::future<void> StartFontConfiguration() {
  // The same default configuration Qt's font database asks for; later calls return it.
  return std::async(std::launch::async | std::launch::deferred, [] { FcInit(); });
}

}  // namespace zorvik
