#pragma once

#include <string>
#include <string_view>

namespace zorvik {

// UTF-8 to the wide text that Windows' calls take, and back.
std::wstring WideText(std::string_view utf8);
std::string Utf8Text(std::wstring_view wide);

// A Windows error code in the words strerror gives on other systems where there are such
// words ("Permission denied"), so that the messages read the same everywhere; otherwise
// "Windows error N".
std::string WindowsErrorText(unsigned long error);

}  // namespace zorvik
