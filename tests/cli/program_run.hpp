#pragma once

#include <string>
#include <string_view>

namespace zorvik::testing {

// What zorvik-lookup did when run as a user runs it, from a POSIX shell.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
  long peak_kib;  // the most memory it held at once (its peak resident set)
};

// Runs the built zorvik-lookup with `arguments` (shell words) and `input` on standard input.
ProgramRun RunLookupProgram(const std::string& arguments, std::string_view input = {});

// The same with standard input read from a file.
ProgramRun RunLookupProgramOn(const std::string& arguments, const std::string& input_path);

}  // namespace zorvik::testing
