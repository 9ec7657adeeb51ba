#include <csignal>
#include <initializer_list>

#include "update/interruption.hpp"

namespace zorvik {
namespace {

// Set by the signal handler, which can reach nothing else.
volatile std::sig_atomic_t interrupted = 0;

void OnSignal(int) { interrupted = 1; }

}  // namespace

void CatchInterruptions() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(signal, OnSignal);
  }
}

bool Interrupted() { return interrupted != 0; }

}  // namespace zorvik
