#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zorvik::testing {

// What the built zorvik-update did when run as a user runs it.
struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs it with `arguments`, each one argument as given, and nothing on standard input.
// Sends it `signal` after `delay` (0: none).
CommandRun RunUpdateProgram(const std::vector<std::string>& arguments, int signal = 0,
                            std::chrono::milliseconds delay = {});

}  // namespace zorvik::testing
