/*
 * Runs the lookup program through a shell in a forked child, with its output sent to scratch files
 * that are read back after it ends.
 */
#include "cli/program_run.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_files.hpp"
#include "test_folder.hpp"

namespace zorvik::testing {

ProgramRun RunLookupProgramOn(const std::string& arguments, const std::string& input_path) {
  const TestFolder scratch;
  const auto out = scratch.path() / "stdout";
  const auto err = scratch.path() / "stderr";
  // The shell replaces itself with the program, so that what wait4 measures is the program.
  const std::string command = std::string("exec '") + ZORVIK_LOOKUP_EXE + "' " + arguments + " <'" +
                              input_path + "' >'" + out.string() + "' 2>'" + err.string() + "'";
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit leaves the child without running exit handlers or
    // flushing buffers copied from the parent.
    _exit(127);
  }
  int raw = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &raw, 0, &usage) != child) {
    return {-1, "", "", 0};
  }
  // A program ended by a signal reports -1, as a failed fork or wait does, but keeps its output.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err), usage.ru_maxrss};
}

ProgramRun RunLookupProgram(const std::string& arguments, std::string_view input) {
  const TestFolder scratch;
  return RunLookupProgramOn(arguments, scratch.Write("stdin", input).string());
}

}  // namespace zorvik::testing
