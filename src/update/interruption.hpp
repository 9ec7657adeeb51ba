#pragma once

namespace zorvik {

// From here on, the ways a user stops a console program (Ctrl+C; SIGTERM and SIGHUP, or
// Ctrl+Break and closing the console on Windows) no longer end the process at once; they set
// the flag that Interrupted reads, which the transfers poll, so that the update stops and
// cleans up. Process-wide, as the system's handlers are.
void CatchInterruptions();

// Whether an interruption came since CatchInterruptions.
bool Interrupted();

}  // namespace zorvik
