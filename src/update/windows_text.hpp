#pragma once

#include <string>
#include <string_view>

#include "base/wide_text.hpp"

namespace zorvik {

// A Windows error code in the words strerror gives on other systems where there are such
// words ("Permission denied"), so that the messages read the same everywhere; otherwise
// "Windows error N".
std::string WindowsErrorText(unsigned long error);

}  // namespace zorvik
