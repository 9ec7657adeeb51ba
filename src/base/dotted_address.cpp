#include "base/dotted_address.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "base/ascii.hpp"
#include "base/byte_words.hpp"

namespace zorvik {
namespace {

using Kind = AddressTextError::Kind;

// Replaces the full-width forms that Japanese input methods type by their ASCII forms.
std::string NarrowFullWidth(std::string_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (rest.size() >= 3) {
      const auto b0 = static_cast<unsigned char>(rest[0]);
      const auto b1 = static_cast<unsigned char>(rest[1]);
      const auto b2 = static_cast<unsigned char>(rest[2]);
      char ascii = 0;
      if (b0 == 0xEF && b1 == 0xBC && b2 >= 0x90 && b2 <= 0x99) {  // U+FF10..U+FF19
        ascii = static_cast<char>('0' + (b2 - 0x90));
      } else if ((b0 == 0xEF && b1 == 0xBC && b2 == 0x8E) ||  // U+FF0E FULLWIDTH FULL STOP
                 (b0 == 0xEF && b1 == 0xBD && b2 == 0xA1) ||  // U+FF61 HALFWIDTH IDEOGRAPHIC
                 (b0 == 0xE3 && b1 == 0x80 && b2 == 0x82)) {  // U+3002 IDEOGRAPHIC FULL STOP
        ascii = '.';
      } else if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) {  // U+3000 IDEOGRAPHIC SPACE
        ascii = ' ';
      }
      if (ascii != 0) {
        narrow += ascii;
        i += 2;
        continue;
      }
    }
    narrow += text[i];
  }
  return narrow;
}

bool IsRemovedBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Bulk lookups and loading spend much of their time here, so the text is classified eight
// bytes at a time and nothing branches on where the dots fall.
std::optional<std::uint32_t> ParsePlainDottedAddress(std::string_view text) {
  constexpr std::size_t kShortest = 7;  // 0.0.0.0
  constexpr std::size_t kLongest = 15;  // 255.255.255.255
  const std::size_t size = text.size();
  if constexpr (std::endian::native != std::endian::little) {
    return std::nullopt;
  }
  if (size < kShortest || size > kLongest) {
    return std::nullopt;
  }
  // The text as two words, zero beyond its end, read without touching a byte past it.
  const char* bytes = text.data();
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  if (size >= 8) {
    std::memcpy(&low, bytes, 8);
    if (size > 8) {
      std::memcpy(&high, bytes + size - 8, 8);
      high >>= (16 - size) * 8;
    }
  } else {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, bytes, 4);
    std::memcpy(&last, bytes + 3, 4);
    low = first | (std::uint64_t{last} << 24);
  }
  using byte_words::ByteBits;
  using byte_words::DigitBytes;
  using byte_words::EqualBytes;
  const unsigned dots = ByteBits(EqualBytes(low, '.')) | (ByteBits(EqualBytes(high, '.')) << 8);
  const unsigned digits = ByteBits(DigitBytes(low)) | (ByteBits(DigitBytes(high)) << 8);
  const unsigned after_first = dots & (dots - 1);
  const unsigned after_second = after_first & (after_first - 1);
  bool valid = (dots | digits) == (1U << size) - 1 && after_second != 0 &&
               (after_second & (after_second - 1)) == 0;

  // Four '0' bytes in front, so that the four bytes ending with any part can be read as one
  // word; those that are not the part's digits are masked off.
  std::array<unsigned char, 20> padded{'0', '0', '0', '0'};
  std::memcpy(padded.data() + 4, &low, 8);
  std::memcpy(padded.data() + 12, &high, 8);
  constexpr unsigned kNone = 1U << 16;  // keeps the positions in range when a dot is missing
  const unsigned first_dot = static_cast<unsigned>(std::countr_zero(dots | kNone));
  const unsigned second_dot = static_cast<unsigned>(std::countr_zero(after_first | kNone));
  const unsigned third_dot = static_cast<unsigned>(std::countr_zero(after_second | kNone));
  const std::array<unsigned, 4> begin = {0, first_dot + 1, second_dot + 1, third_dot + 1};
  const std::array<unsigned, 4> end = {first_dot, second_dot, third_dot,
                                       static_cast<unsigned>(size)};
  std::uint32_t address = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    const unsigned length = end[part] - begin[part];
    valid &= length - 1 < 3;  // 1 to 3 digits
    // The word's last byte is the part's last digit; keep as many bytes as it has digits.
    std::uint32_t word = 0;
    std::memcpy(&word, padded.data() + std::min(end[part], 16U), sizeof word);
    const unsigned kept = std::clamp(length, 1U, 3U);
    const std::uint32_t mask = ~std::uint32_t{0} << (8 * (4 - kept));
    const std::uint32_t digits = (word & mask) - (0x30303030U & mask);
    const std::uint32_t value =
        ((digits >> 8) & 0xFFU) * 100 + ((digits >> 16) & 0xFFU) * 10 + (digits >> 24);
    valid &= value <= 255;
    address = (address << 8) | (value & 0xFFU);
  }
  if (!valid) {
    return std::nullopt;
  }
  return address;
}

namespace {

// One pass over the text. The first error in
// part order wins, but only once the text is known to have four parts.
Expected<std::uint32_t, AddressTextError> ParseAscii(std::string_view text) {
  enum class State { kBlank, kDigits, kIgnored };  // kBlank: nothing but blanks so far
  std::uint32_t address = 0;
  int part = 0;  // the current part, from 0
  int value = 0;
  State state = State::kBlank;
  std::optional<AddressTextError> error;
  const auto fail = [&](Kind kind) {
    if (!error) {
      error = AddressTextError{kind, part + 1};
    }
  };
  const auto end_part = [&] {
    if (value > 255) {
      fail(Kind::kAbove255);
    }
    address = (address << 8) | static_cast<std::uint32_t>(value & 0xFF);
    value = 0;
    state = State::kBlank;
  };
  for (const char c : text) {
    if (c == '.') {
      end_part();
      if (++part == 4) {
        break;  // parts after the fourth are ignored
      }
    } else if (state == State::kIgnored || IsRemovedBlank(c)) {
      continue;
    } else if (IsDigit(c)) {
      state = State::kDigits;
      value = std::min(value * 10 + (c - '0'), 256);
    } else if (state == State::kBlank) {
      if (c == '+' || c == '-' || c == '&') {
        fail(Kind::kSignOrAmpersand);
      }
      state = State::kIgnored;  // a part starting with a letter, say, is 0
    } else {
      const char lower = static_cast<char>(c | 0x20);
      if (lower == 'e' || lower == 'd') {
        fail(Kind::kExponentLetter);
      }
      state = State::kIgnored;  // whatever follows the leading digits
    }
  }
  if (part < 3) {
    return Unexpected(AddressTextError{Kind::kFewerThanFourParts, 0});
  }
  if (part == 3) {
    end_part();
  }
  if (error) {
    return Unexpected(*error);
  }
  return address;
}

}  // namespace

std::string Describe(const AddressTextError& error) {
  const std::string part = "part " + std::to_string(error.part);
  switch (error.kind) {
    case Kind::kFewerThanFourParts:
      return "fewer than four parts";
    case Kind::kSignOrAmpersand:
      return part + " starts with +, - or &";
    case Kind::kExponentLetter:
      return part + " has E or D after its digits";
    case Kind::kAbove255:
      return part + " is above 255";
  }
  return "not an address";
}

Expected<std::uint32_t, AddressTextError> ParseDottedAddress(std::string_view text) {
  if (const auto plain = ParsePlainDottedAddress(text)) {
    return *plain;
  }
  if (IsAscii(text)) {
    return ParseAscii(text);
  }
  return ParseAscii(NarrowFullWidth(text));
}

std::string FormatDottedAddress(std::uint32_t address) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    text += std::to_string((address >> shift) & 0xFFU);
    if (shift != 0) {
      text += '.';
    }
  }
  return text;
}

}  // namespace zorvik
