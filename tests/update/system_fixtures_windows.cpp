#include <cstdlib>

#include "update/system_fixtures.hpp"

namespace zorvik::testing {

// WinHTTP never sends requests for 127.0.0.1 through a proxy; Wine's reads these variables.
void BypassProxyForLoopback() { _putenv_s("no_proxy", "127.0.0.1"); }

std::string MakeOtherThanAFile(const std::filesystem::path& path) {
  std::filesystem::create_directory(path);
  return "a folder";
}

}  // namespace zorvik::testing
