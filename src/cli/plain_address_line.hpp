#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "base/dotted_address.hpp"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#define ZORVIK_PLAIN_LINE_SSSE3 1
#endif

namespace zorvik {

// A line of input whose text is an IPv4 address in the plain form (see ParsePlainDottedAddress):
// the address, the length of its text and of the whole line, its line end included.
struct PlainAddressLine {
  std::uint32_t address = 0;
  std::uint32_t text_size = 0;
  std::uint32_t line_size = 0;
};

// Reads the first line of `rest` (ended by LF, or by the end of `rest`; a CR just before its
// end is not part of its text) when its text is an address in the plain form. False for any
// other line.
inline bool ReadPlainAddressLine(std::string_view rest, PlainAddressLine& line) {
  constexpr std::size_t kLongest = 15;  // 255.255.255.255
  const std::size_t looked_at = rest.size() < kLongest + 2 ? rest.size() : kLongest + 2;
  const void* const line_feed = std::memchr(rest.data(), '\n', looked_at);
  std::size_t text_size = rest.size();
  std::size_t line_size = rest.size();
  if (line_feed != nullptr) {
    text_size = static_cast<std::size_t>(static_cast<const char*>(line_feed) - rest.data());
    line_size = text_size + 1;
  } else if (rest.size() > looked_at) {
    return false;  // longer than any plain address
  }
  if (text_size > 0 && rest[text_size - 1] == '\r') {
    --text_size;
  }
  const auto address = ParsePlainDottedAddress(rest.substr(0, text_size));
  if (!address) {
    return false;
  }
  line = {*address, static_cast<std::uint32_t>(text_size), static_cast<std::uint32_t>(line_size)};
  return true;
}

#ifdef ZORVIK_PLAIN_LINE_SSSE3

namespace plain_line_detail {

// For each way four parts of one to three digits can be laid out (part lengths a, b, c, d:
// index 27(a-1) + 9(b-1) + 3(c-1) + (d-1)), the byte shuffle that puts part k's digits in
// bytes 4k to 4k+2, ones last, and zeros in the bytes without a digit.
constexpr std::array<std::array<std::uint8_t, 16>, 81> MakePartShuffles() {
  std::array<std::array<std::uint8_t, 16>, 81> shuffles{};
  for (int index = 0; index < 81; ++index) {
    const int lengths[4] = {index / 27 + 1, index / 9 % 3 + 1, index / 3 % 3 + 1, index % 3 + 1};
    auto& shuffle = shuffles[static_cast<std::size_t>(index)];
    shuffle.fill(0x80);
    int start = 0;
    for (int part = 0; part < 4; ++part) {
      for (int digit = 0; digit < lengths[part]; ++digit) {
        shuffle[static_cast<std::size_t>(4 * part + 3 - lengths[part] + digit)] =
            static_cast<std::uint8_t>(start + digit);
      }
      start += lengths[part] + 1;
    }
  }
  return shuffles;
}

alignas(16) inline constexpr std::array<std::array<std::uint8_t, 16>, 81> kPartShuffles =
    MakePartShuffles();

// For the same layouts, where their dots are (a bit for each) and, from bit 16 on, the length
// of their text: what a line must show to have that layout.
constexpr std::array<std::uint32_t, 81> MakeLayoutKeys() {
  std::array<std::uint32_t, 81> keys{};
  for (int index = 0; index < 81; ++index) {
    const int lengths[4] = {index / 27 + 1, index / 9 % 3 + 1, index / 3 % 3 + 1, index % 3 + 1};
    std::uint32_t key = 0;
    int at = 0;
    for (int part = 0; part < 4; ++part) {
      at += lengths[part];
      if (part < 3) {
        key |= 1U << at;
        ++at;
      }
    }
    keys[static_cast<std::size_t>(index)] = key | static_cast<std::uint32_t>(at) << 16;
  }
  return keys;
}

inline constexpr std::array<std::uint32_t, 81> kLayoutKeys = MakeLayoutKeys();

// ReadPlainAddressLine for a line of at most 15 bytes before its LF, where `rest` holds at
// least 16 bytes, without a branch on the digits: the line's 16 bytes are read at once, its
// dots found by comparison, and its parts' digits moved into place by one shuffle. False for
// any other line.
[[gnu::target("ssse3"), gnu::always_inline]] inline bool ReadPlainAddressLine16(
    const char* rest, PlainAddressLine& line) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest));
  const auto line_feeds =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
  if (line_feeds == 0) {
    return false;
  }
  const unsigned line_end = static_cast<unsigned>(__builtin_ctz(line_feeds));
  const unsigned text_size = line_end - (line_end > 0 && rest[line_end - 1] == '\r' ? 1 : 0);
  const unsigned in_text = (1U << text_size) - 1;
  const auto dots =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))) & in_text;
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digit_values = _mm_min_epu8(values, _mm_set1_epi8(9));
  const auto digits =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digit_values, values))) & in_text;
  // The layout that the first three dots and the length would give; the line has it only if
  // it shows exactly its dots and length, which rules out other counts of dots and parts of
  // other lengths (whose layout numbers wrap round or fall on another layout). A missing dot
  // reads as one at bit 16, past any text.
  const unsigned past_first = dots & (dots - 1);
  const unsigned past_second = past_first & (past_first - 1);
  const auto first_dot = static_cast<unsigned>(__builtin_ctz(dots | 0x10000U));
  const auto second_dot = static_cast<unsigned>(__builtin_ctz(past_first | 0x10000U));
  const auto third_dot = static_cast<unsigned>(__builtin_ctz(past_second | 0x10000U));
  const unsigned layout = 27 * (first_dot - 1) + 9 * (second_dot - first_dot - 2) +
                          3 * (third_dot - second_dot - 2) + (text_size - third_dot - 2);
  if (layout >= kLayoutKeys.size() || kLayoutKeys[layout] != (dots | text_size << 16) ||
      (dots | digits) != in_text) {
    return false;
  }
  const __m128i shuffle =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kPartShuffles[layout].data()));
  const __m128i placed = _mm_shuffle_epi8(values, shuffle);
  // Hundreds, tens, ones and a zero byte per part: 100h + 10t and o, then their sum.
  const __m128i pairs = _mm_maddubs_epi16(
      placed, _mm_setr_epi8(100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0));
  const __m128i parts = _mm_madd_epi16(pairs, _mm_set1_epi16(1));
  if (_mm_movemask_epi8(_mm_cmpgt_epi32(parts, _mm_set1_epi32(255))) != 0) {
    return false;
  }
  const __m128i octets = _mm_shuffle_epi8(
      parts, _mm_setr_epi8(12, 8, 4, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  line = {static_cast<std::uint32_t>(_mm_cvtsi128_si32(octets)), text_size, line_end + 1};
  return true;
}

}  // namespace plain_line_detail

// Reads plain address lines from `next` on, as ReadPlainAddressLine would, into `lines` from
// the start, while at least 16 bytes are left; stops at the first line it cannot read that way
// (one that is not plain, or in the last 16 bytes, which ReadPlainAddressLine reads) and
// returns how many it read, `next` moved past them. Lines read here and by
// ReadPlainAddressLine are the same.
[[gnu::target("ssse3")]] inline std::size_t ReadPlainAddressLines16(
    const char*& next, const char* end, std::span<PlainAddressLine> lines) {
  std::size_t count = 0;
  while (count < lines.size() && end - next >= 16 &&
         plain_line_detail::ReadPlainAddressLine16(next, lines[count])) {
    next += lines[count].line_size;
    ++count;
  }
  return count;
}

// Whether this processor has the instructions ReadPlainAddressLine16 needs.
inline bool CanReadPlainAddressLine16() { return __builtin_cpu_supports("ssse3") != 0; }

#endif

}  // namespace zorvik
