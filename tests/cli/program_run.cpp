#include "cli/program_run.hpp"

#include <sys/wait.h>

#include <cstdlib>

#include "temp_files.hpp"
#include "test_folder.hpp"

namespace zorvik::testing {

ProgramRun RunLookupProgram(const std::string& arguments, std::string_view input) {
  const TestFolder scratch;
  const auto in = scratch.Write("stdin", input);
  const auto out = scratch.path() / "stdout";
  const auto err = scratch.path() / "stderr";
  const std::string command = std::string("'") + ZORVIK_LOOKUP_EXE + "' " + arguments + " <'" +
                              in.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

}  // namespace zorvik::testing
