#include "cli/write_failure.hpp"

#include <cerrno>
#include <cstring>

#include "base/translation.hpp"

namespace zorvik {

bool IsClosedPipe(int error) {
  // The Windows runtime reports a closed pipe as EINVAL.
#ifdef _WIN32
  return error == EPIPE || error == EINVAL;
#else
  return error == EPIPE;
#endif
}

void ReportWriteFailure(std::FILE* err, int error) {
  std::fprintf(err, Tr("zorvik-lookup: cannot write the output: %s\n"), std::strerror(error));
}

}  // namespace zorvik
