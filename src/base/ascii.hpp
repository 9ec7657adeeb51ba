#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace zorvik {

inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// LF or CR: a line of the data files ends at either.
inline bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Whether every byte is below 0x80; checks eight bytes at a time, since it runs on every line.
inline bool IsAscii(std::string_view bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  std::uint64_t seen = 0;
  for (; left >= sizeof seen; left -= sizeof seen, next += sizeof seen) {
    std::uint64_t word = 0;
    std::memcpy(&word, next, sizeof word);
    seen |= word;
  }
  for (; left > 0; --left, ++next) {
    seen |= static_cast<unsigned char>(*next);
  }
  return (seen & 0x8080808080808080U) == 0;
}

}  // namespace zorvik
