#pragma once

#include <string>
#include <vector>

namespace zorvik {

// Why a step of an update failed, in plain words: the one error type of the update layer. A
// type of its own so that a step whose value is also text can return either.
struct UpdateFailure {
  // The file or URL that failed; empty from a step that does not know it, and filled in by
  // the caller that does.
  std::string location{};
  std::string reason{};
  // No server was reached: a name did not resolve or no connection was made, as on a machine
  // without internet access.
  bool unreachable = false;
  // When putting the files in place failed: the data-folder names of the files that had been
  // replaced and got their old contents back, and of those that could not be put back and
  // hold the new statistics, each with the reason.
  std::vector<std::string> restored{};
  std::vector<std::string> left_new{};
};

}  // namespace zorvik
