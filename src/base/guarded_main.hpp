#pragma once

#include <cstdio>
#include <exception>

namespace zorvik {

// Runs a command's main function. Anything thrown that it did not handle, such as running out
// of memory, still ends the command with a message and status 2.
template <typename Main>
int RunGuarded(const char* command, Main main_function) noexcept {
  try {
    return main_function();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", command, error.what());
  } catch (...) {
    std::fprintf(stderr, "%s: failed\n", command);
  }
  return 2;
}

}  // namespace zorvik
