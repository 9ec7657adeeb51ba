#pragma once

#include <string>
#include <string_view>

namespace zorvik {

// UTF-8, the text of the core, to the wide text that Windows' calls take, and back. Windows only.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace zorvik
