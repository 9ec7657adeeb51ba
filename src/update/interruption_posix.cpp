#include <csignal>
#include <initializer_list>

#include "update/interruption.hpp"

namespace zorvik {
namespace {

// Set by the signal handler, which can reach nothing else: the signal that came.
volatile std::sig_atomic_t interrupted = 0;

void OnSignal(int signal) { interrupted = signal; }

}  // namespace

void CatchInterruptions() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(signal, OnSignal);
  }
}

bool Interrupted() { return interrupted != 0; }

int InterruptedExitStatus() { return 128 + static_cast<int>(interrupted); }

}  // namespace zorvik
