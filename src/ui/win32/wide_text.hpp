#pragma once

#include <string>
#include <string_view>

namespace zorvik {

// Text between the core's UTF-8 and the wide-character Windows calls.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// The layout's and the logic's UTF-16 texts; wchar_t is UTF-16 on Windows.
inline std::wstring ToWide(std::u16string_view text) { return {text.begin(), text.end()}; }

}  // namespace zorvik
