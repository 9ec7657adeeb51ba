#pragma once

#include <cstddef>
#include <string_view>

namespace zorvik {

// The length of the well-formed UTF-8 sequence at the front of `bytes`, or 0 if there is none
// (an overlong form, a surrogate, a value above U+10FFFF, a stray or cut-off byte). Checked by
// hand on every system: glibc's iconv lets five- and six-byte forms and values above U+10FFFF
// through.
inline std::size_t WellFormedUtf8Length(std::string_view bytes) {
  if (bytes.empty()) {
    return 0;
  }
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;   // not overlong
    high = lead == 0xED ? 0x9F : 0xBF;  // not a surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;  // not above U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

// The longest start of `text` of at most `most` bytes that does not end inside a character:
// a cut before continuation bytes (10xxxxxx) backs off past them to the start of their
// character. A character has at most three, so a longer run of them is not UTF-8 and is cut
// where it is.
inline std::string_view Utf8Prefix(std::string_view text, std::size_t most) {
  if (text.size() <= most) {
    return text;
  }
  for (std::size_t back = 0; back <= 3 && back <= most; ++back) {
    const std::size_t length = most - back;
    if ((static_cast<unsigned char>(text[length]) & 0xC0U) != 0x80U) {
      return text.substr(0, length);
    }
  }
  return text.substr(0, most);
}

}  // namespace zorvik
