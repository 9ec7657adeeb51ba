#include "ui/qt/background_start.hpp"

#include <fontconfig/fontconfig.h>
#include <sys/resource.h>

#include <thread>
#include <utility>

namespace zorvik {
namespace {

// The lowest priority: the thread runs when a processor would otherwise idle.
constexpr int kFontConfigurationNiceness = 19;

}  // namespace

DatabaseOpening StartOpeningDatabase(std::filesystem::path data_folder) {
  return std::async(std::launch::async | std::launch::deferred, [folder = std::move(data_folder)] {
    return OpenAddressDatabaseForIpv4(folder);
  });
}

std::future<void> StartFontConfiguration() {
  const std::thread::id caller = std::this_thread::get_id();
  return std::async(std::launch::async | std::launch::deferred, [caller] {
    // Nothing before the window's map needs the fonts, so on a thread of its own the work gives
    // way to the map's (Linux keeps a nice value per thread). Run deferred, it is the caller's.
    if (std::this_thread::get_id() != caller) {
      setpriority(PRIO_PROCESS, 0, kFontConfigurationNiceness);
    }
    // The same default configuration Qt's font database asks for; later calls return it.
    FcInit();
  });
}

}  // namespace zorvik
