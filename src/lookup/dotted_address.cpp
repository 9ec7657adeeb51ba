/*
 * Turns dotted text into a 32-bit address and back. ParseDottedAddress rewrites full-width
 * characters only when the text is not plain ASCII, then ParseAscii splits it at the dots and has
 * ParsePart read each piece. The first failure ends the parse and carries the kind of error and a
 * part number, which Describe puts into words.
 */
#include "lookup/dotted_address.hpp"

#include <algorithm>
#include <array>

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
        // The last byte counts up with the digit: EF BC 95 gives 0x95 - 0x90 = 5, so '5'.
        ascii = static_cast<char>('0' + (b2 - 0x90));
      } else if (b0 == 0xEF && b1 == 0xBC && b2 == 0x8E) {  // U+FF0E FULLWIDTH FULL STOP
        ascii = '.';
      } else if (b0 == 0xEF && b1 == 0xBD &&
                 b2 == 0xA1) {  // U+FF61 HALFWIDTH IDEOGRAPHIC FULL STOP
        ascii = '.';
      } else if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x82) {  // U+3002 IDEOGRAPHIC FULL STOP
        ascii = '.';
      } else if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) {  // U+3000 IDEOGRAPHIC SPACE
        ascii = ' ';
      }
      if (ascii != 0) {
        narrow += ascii;
        // With the loop's own ++i this passes all three bytes of the character.
        i += 2;
        continue;
      }
    }
    narrow += text[i];
  }
  return narrow;
}

// ParsePart skips these between digits too, so "1 2" reads as 12.
bool IsRemovedBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of one part, or the kind of error; part numbers are filled in by the caller.
Expected<std::uint32_t, Kind> ParsePart(std::string_view part) {
  auto next = part.begin();
  const auto skip_blanks = [&] { next = std::find_if_not(next, part.end(), IsRemovedBlank); };
  skip_blanks();
  if (next == part.end()) {
    return 0U;
  }
  if (*next == '+' || *next == '-' || *next == '&') {
    return Kind::kSignOrAmpersand;
  }
  // A part that is blank or starts with some other character counts as 0, not as an error.
  if (!IsDigit(*next)) {
    return 0U;
  }
  std::uint32_t value = 0;
  while (next != part.end() && IsDigit(*next)) {
    // Held at 256, which still fails the range test below, so a long run of digits cannot
    // overflow: the largest step is 256 * 10 + 9.
    value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(*next - '0'), 256);
    ++next;
    skip_blanks();
  }
  // Tested before the range, so "300e" reports the letter. Other characters after the digits are
  // ignored: "12x" is 12.
  if (next != part.end() && (*next == 'E' || *next == 'e' || *next == 'D' || *next == 'd')) {
    return Kind::kExponentLetter;
  }
  if (value > 255) {
    return Kind::kAbove255;
  }
  return value;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Expected<std::uint32_t, AddressTextError> ParseAscii(std::string_view text) {
  std::array<std::string_view, 4> parts;
  for (std::size_t n = 0; n < parts.size(); ++n) {
    const std::size_t dot = text.find('.');
    // The fourth part needs no dot after it; if one follows, the text beyond it is ignored. Parts
    // are counted before their values are read, so "-1.2" reports too few parts, not the sign.
    if (dot == std::string_view::npos && n < 3) {
      return AddressTextError{Kind::kFewerThanFourParts, 0};
    }
    parts[n] = text.substr(0, dot);
    text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
  }
  std::uint32_t address = 0;
  for (std::size_t n = 0; n < parts.size(); ++n) {
    const auto octet = ParsePart(parts[n]);
    if (!octet) {
      return AddressTextError{octet.error(), static_cast<int>(n + 1)};
    }
    address = (address << 8) | *octet;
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
  if (IsAscii(text)) {
    return ParseAscii(text);
  }
  return ParseAscii(NarrowFullWidth(text));
}

std::string FormatDottedAddress(std::uint32_t address) {
  std::string text;
  // The shift must be signed, as it ends the loop by reaching -8.
  for (int shift = 24; shift >= 0; shift -= 8) {
    text += std::to_string((address >> shift) & 0xFFU);
    if (shift != 0) {
      text += '.';
    }
  }
  return text;
}

}  // namespace zorvik
