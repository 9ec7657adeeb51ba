#pragma once

namespace zorvik {

// From here on, the ways a user stops a console program (Ctrl+C; SIGTERM and SIGHUP, or
// Ctrl+Break and closing the console on Windows) no longer end the process at once; they set
// the flag that Interrupted reads, which the transfers poll, so that the update stops and
// cleans up. Process-wide, as the system's handlers are.
void CatchInterruptions();

// Whether an interruption came since CatchInterruptions.
bool Interrupted();

// The exit status of a command that cleaned up after the interruption, as a shell reports one
// the signal ended: 128 + the signal's number, 130 for SIGINT and 143 for SIGTERM; on Windows
// 130 for each console event, Ctrl+C's.
int InterruptedExitStatus();

}  // namespace zorvik
