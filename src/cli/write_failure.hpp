#pragma once

#include <cstdio>

namespace zorvik {

// Whether a write failed because the reader of the output went away (a closed pipe), which
// ends a command quietly: nothing more is wanted.
bool IsClosedPipe(int error);

// Says on `err` that the output could not be written, and why.
void ReportWriteFailure(std::FILE* err, int error);

}  // namespace zorvik
