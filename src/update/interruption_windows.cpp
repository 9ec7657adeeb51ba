#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "update/interruption.hpp"

namespace zorvik {
namespace {

// Set by the console's handler, which runs on a thread of its own and can reach nothing else.
std::atomic<bool> interrupted{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      interrupted = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Windows ends the process when the handler returns from these; the pause gives the
      // update a moment to stop and remove its temporary files first.
      interrupted = true;
      std::this_thread::sleep_for(std::chrono::seconds(2));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CatchInterruptions() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool Interrupted() { return interrupted; }

int InterruptedExitStatus() { return 128 + 2; }  // as SIGINT, which Ctrl+C is elsewhere

}  // namespace zorvik
