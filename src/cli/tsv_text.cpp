/*
 * Appends one text to a line as a field without raw control bytes. A scan first settles whether
 * anything needs an escape, and only then is the text rewritten byte by byte. Separators are left
 * to the caller.
 */
#include "cli/tsv_text.hpp"

#include <algorithm>

namespace zorvik {
namespace {

// Compared as a signed char, a UTF-8 byte such as 0xc3 would be negative and pass for a control
// byte.
bool NeedsEscape(unsigned char byte) { return byte < 0x20 || byte == 0x7f || byte == '\\'; }

}  // namespace

void AppendTsvField(std::string& out, std::string_view text) {
  // Nearly every field is a plain address or name: copied whole.
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return NeedsEscape(static_cast<unsigned char>(c)); })) {
    out += text;
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!NeedsEscape(byte)) {
      out += c;
      continue;
    }
    out += '\\';
    switch (byte) {
      case '\t':
        out += 't';
        break;
      case '\n':
        out += 'n';
        break;
      case '\r':
        out += 'r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += 'x';
        // Byte 0x1b becomes \x1b: the high half is 1, the low half 11, the digit b.
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    }
  }
}

}  // namespace zorvik
