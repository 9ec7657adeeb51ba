// Runs a command and prints the peak resident set it reached, in KiB, on standard error:
//
//   zorvik_peak_rss COMMAND [ARGUMENT ...]
//
// The command's own output and exit status pass through. Kept small on purpose: the child's
// figure also covers the few pages this process had before exec.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zorvik_peak_rss COMMAND [ARGUMENT ...]\n");
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    std::perror("zorvik_peak_rss: fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror("zorvik_peak_rss: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("zorvik_peak_rss: wait");
    return 2;
  }
  std::fprintf(stderr, "peak resident set: %ld KiB\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
