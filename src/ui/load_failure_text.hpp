#pragma once

#include <string>

#include "data/load_error.hpp"

namespace zorvik {

// The text of the window's error box when its data folder cannot be loaded: what failed, in
// Japanese, then the file's full path, and the line when the failure has one. The English
// details follow only where the Japanese cannot say what the system said.
std::u16string LoadFailureMessage(const LoadError& error);

}  // namespace zorvik
