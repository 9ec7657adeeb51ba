#pragma once

#include <bit>
#include <cstdint>

namespace zorvik {

// Tests on the eight bytes of a 64-bit word at once. Each test sets the high bit (0x80) of
// the bytes that pass it and clears every other bit; none has false positives.
namespace byte_words {

inline constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

constexpr std::uint64_t EveryByte(unsigned char c) { return 0x0101010101010101ULL * c; }

// Bytes equal to `c`.
constexpr std::uint64_t EqualBytes(std::uint64_t word, unsigned char c) {
  const std::uint64_t zero_if_equal = word ^ EveryByte(c);
  return ~(((zero_if_equal & kLow7) + kLow7) | zero_if_equal | kLow7);
}

// Bytes from '0' to '9'.
constexpr std::uint64_t DigitBytes(std::uint64_t word) {
  const std::uint64_t low = word & kLow7;  // no carries between bytes below
  return (low + EveryByte(0x80 - '0')) & ~(low + EveryByte(0x80 - ':')) & ~word & kHigh;
}

// Bit i set for each byte i (in memory order on a little-endian machine) that passed.
constexpr unsigned ByteBits(std::uint64_t passed) {
  return static_cast<unsigned>(((passed >> 7) * 0x0102040810204080ULL) >> 56);
}

// The memory position of the first byte that passed, on a little-endian machine.
constexpr unsigned FirstByte(std::uint64_t passed) {
  return static_cast<unsigned>(std::countr_zero(passed)) / 8;
}

}  // namespace byte_words
}  // namespace zorvik
