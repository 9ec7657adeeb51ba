#pragma once

#include <string>

namespace zorvik {

// Why a step of an update failed, in plain words. A type of its own so that a step whose value
// is also text can return either.
struct Failure {
  std::string reason;
  // No server was reached: a name did not resolve or no connection was made, as on a machine
  // without internet access.
  bool unreachable = false;
};

}  // namespace zorvik
