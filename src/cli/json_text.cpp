/*
 * Consumes the text from its front, a byte or a whole UTF-8 sequence at a time, appending each
 * escaped, copied or replaced.
 */
#include "cli/json_text.hpp"

#include <array>

#include "base/utf8.hpp"

namespace zorvik {

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += '"';
  while (!text.empty()) {
    // Unsigned, since a negative char would pass the test for control characters below.
    const auto c = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20U) {
          out += "\\u00";
          out += kHex[c >> 4U];
          out += kHex[c & 0xFU];
        } else if (const std::size_t sequence = WellFormedUtf8Length(text); sequence == 0) {
          // U+FFFD in UTF-8; length stays 1, so decoding starts afresh at the very next byte.
          out += "\xEF\xBF\xBD";
        } else {
          length = sequence;
          out.append(text.substr(0, sequence));
        }
    }
    text.remove_prefix(length);
  }
  out += '"';
}

}  // namespace zorvik
