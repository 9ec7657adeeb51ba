/*
 * Runs the updater as a child process and returns its exit status with the text of both output
 * streams. The parent builds the argument array, forks, signals the child if asked, waits for it,
 * and only then reads the two scratch files the child wrote.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include "test_folder.hpp"
#include "update/update_program.hpp"

namespace zorvik::testing {
namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

CommandRun RunUpdateProgram(const std::vector<std::string>& arguments, int signal,
                            std::chrono::milliseconds delay) {
  const TestFolder scratch;
  const auto out = scratch.path() / "out";
  const auto err = scratch.path() / "err";
  std::vector<char*> argv{const_cast<char*>(ZORVIK_UPDATE_EXE)};
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int in_fd = open("/dev/null", O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0) {
      // _exit ends the forked copy at once, without running the parent's exit handlers or flushing
      // its buffers twice. Failed redirection gives 126, failed execv 127.
      _exit(126);
    }
    execv(ZORVIK_UPDATE_EXE, argv.data());
    _exit(127);
  }
  if (child > 0 && signal != 0) {
    std::this_thread::sleep_for(delay);
    // The child has not been waited for yet, so its process id cannot have passed to another
    // process even if it has already ended.
    kill(child, signal);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    return {};
  }
  // A child killed by a signal has no exit code and reports -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, FileText(out), FileText(err)};
}

}  // namespace zorvik::testing
