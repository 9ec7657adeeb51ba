#pragma once

#include <string>
#include <string_view>

namespace zorvik::testing {

// What zorvik-lookup did when run as a user runs it, from a POSIX shell.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the built zorvik-lookup with `arguments` (shell words) and `input` on standard input.
ProgramRun RunLookupProgram(const std::string& arguments, std::string_view input = {});

}  // namespace zorvik::testing
