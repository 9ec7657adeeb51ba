/*
 * Makes the POSIX test set-ups: a proxy exception in the environment and a FIFO.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

#include "update/system_fixtures.hpp"

namespace zorvik::testing {

// The final 1 replaces a value already set.
void BypassProxyForLoopback() { setenv("no_proxy", "127.0.0.1", 1); }

std::string MakeOtherThanAFile(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0644) != 0) {
    throw std::runtime_error("cannot make a FIFO at " + path.string());
  }
  return "a FIFO";
}

}  // namespace zorvik::testing
