#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/ascii.hpp"

// Text read eight bytes at a time, as one 64-bit word. The words are taken in memory order,
// the first byte lowest, so these need a little-endian machine; elsewhere each has a plain
// loop that gives the same.
namespace zorvik::byte_words {

constexpr bool kWordAtATime = std::endian::native == std::endian::little;
constexpr std::uint64_t kOnes = 0x0101010101010101U;
constexpr std::uint64_t kHighBits = 0x8080808080808080U;

inline std::uint64_t Load(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The high bit of each byte of `word` that equals `byte`. Bits may also be set above the
// lowest match, never below it, so only the lowest set bit is to be relied on.
constexpr std::uint64_t MatchesOf(std::uint64_t word, char byte) {
  const std::uint64_t diff = word ^ (kOnes * static_cast<unsigned char>(byte));
  return (diff - kOnes) & ~diff & kHighBits;
}

// The index (0 to 7) of the byte whose high bit is the lowest set in `bits`; 8 for none.
constexpr int FirstByte(std::uint64_t bits) { return std::countr_zero(bits) / 8; }

// The first byte from `from` on that ends a line (LF or CR), or `limit`.
inline const char* FindLineEnd(const char* from, const char* limit) {
  if constexpr (kWordAtATime) {
    for (; limit - from >= 8; from += 8) {
      const std::uint64_t word = Load(from);
      const std::uint64_t ends = MatchesOf(word, '\n') | MatchesOf(word, '\r');
      if (ends != 0) {
        return from + FirstByte(ends);
      }
    }
  }
  while (from != limit && !IsLineEnd(*from)) {
    ++from;
  }
  return from;
}

// The first byte from `from` on that is `separator` or ends a line, or `limit`.
inline const char* FindFieldEnd(const char* from, const char* limit, char separator) {
  if constexpr (kWordAtATime) {
    for (; limit - from >= 8; from += 8) {
      const std::uint64_t word = Load(from);
      const std::uint64_t ends =
          MatchesOf(word, separator) | MatchesOf(word, '\n') | MatchesOf(word, '\r');
      if (ends != 0) {
        return from + FirstByte(ends);
      }
    }
  }
  while (from != limit && *from != separator && !IsLineEnd(*from)) {
    ++from;
  }
  return from;
}

}  // namespace zorvik::byte_words
