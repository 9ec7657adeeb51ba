#pragma once

#include <string>
#include <string_view>

#include "base/wide_text.hpp"

namespace zorvik {

// The layout's and the logic's UTF-16 texts; wchar_t is UTF-16 on Windows.
inline std::wstring ToWide(std::u16string_view text) { return {text.begin(), text.end()}; }

}  // namespace zorvik
