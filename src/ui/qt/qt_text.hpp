#pragma once

#include <QString>
#include <string_view>

namespace zorvik {

// The toolkit-free pieces give their texts in UTF-16.
inline QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace zorvik
