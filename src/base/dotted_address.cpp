/*
 * Turns dotted IPv4 text into a 32-bit number and back, with two levels of tolerance. Both general
 * readers try the plain-form scan first, which gives no reason when it declines; the text is then
 * read again from its start by code that can name the error. Before that second reading, non-ASCII
 * text is narrowed, so the parsers can compare single bytes. The lenient reader runs a small state
 * machine over each part, while the strict one trims the ends and cuts at the dots. No state is
 * kept between calls.
 */
#include "base/dotted_address.hpp"

#include <optional>

#include "base/ascii.hpp"
#include "base/translation.hpp"

namespace zorvik {
namespace {

using Kind = AddressTextError::Kind;

// Replaces the full-width forms that Japanese input methods type by their ASCII forms.
std::string NarrowFullWidth(std::string_view text) {
  std::string narrow;
  // A replaced form shrinks from three bytes to one and other bytes are copied, so the result
  // never outgrows this reservation.
  narrow.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (rest.size() >= 3) {
      // Plain char may be signed; a byte such as 0xEF would then be negative and never equal the
      // constants below.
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
        // Together with the loop's own increment this passes all three bytes: EF BC 95 becomes
        // '5', and the scan resumes after the 95.
        i += 2;
        continue;
      }
    }
    narrow += text[i];
  }
  return narrow;
}

// Carriage return is not among these. The strict reader adds it when trimming; in the lenient one
// it ends a number like any other stray character.
bool IsRemovedBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

// Measured faster than reading the text eight bytes at a time: the plain form is short, and
// its digits and dots are told apart in one pass.
std::optional<std::uint32_t> ParsePlainDottedAddress(std::string_view text) {
  constexpr std::size_t kShortest = 7;  // 0.0.0.0
  constexpr std::size_t kLongest = 15;  // 255.255.255.255
  if (text.size() < kShortest || text.size() > kLongest) {
    return std::nullopt;
  }
  std::uint32_t address = 0;
  std::uint32_t part = 0;
  unsigned digits = 0;
  unsigned dots = 0;
  for (const char c : text) {
    if (IsAsciiDigit(c)) {
      // Three digits at most keep part at 999 or below, so its range check can wait until the part
      // ends.
      if (++digits > 3) {
        return std::nullopt;
      }
      part = part * 10 + static_cast<std::uint32_t>(c - '0');
    } else if (c == '.') {
      if (digits == 0 || part > 255 || ++dots > 3) {
        return std::nullopt;
      }
      address = (address << 8) | part;
      part = 0;
      digits = 0;
    } else {
      return std::nullopt;
    }
  }
  // No dot follows the last part, so it gets here the checks the others get at their dots.
  if (dots != 3 || digits == 0 || part > 255) {
    return std::nullopt;
  }
  return (address << 8) | part;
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
  // Errors are noted rather than returned at once, because too few parts outranks them: "+1.2" is
  // reported as fewer than four parts, not as a sign.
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
    // The dot is tested before the state, so that a part being ignored still ends here.
    if (c == '.') {
      end_part();
      if (++part == 4) {
        break;  // parts after the fourth are ignored
      }
    } else if (state == State::kIgnored || IsRemovedBlank(c)) {
      continue;
    } else if (IsAsciiDigit(c)) {
      state = State::kDigits;
      // Capping at 256 prevents overflow on long digit runs and still marks the part as too large.
      // Blanks are skipped without a state change, so "1 2" reads as 12.
      value = std::min(value * 10 + (c - '0'), 256);
    } else if (state == State::kBlank) {
      if (c == '+' || c == '-' || c == '&') {
        fail(Kind::kSignOrAmpersand);
      }
      state = State::kIgnored;  // a part starting with a letter, say, is 0
    } else {
      // Setting this bit maps E and D to lowercase. The letter is noted before the part ends, so
      // "300e" reports the exponent letter and not the range.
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
  // With exactly three dots the fourth part is still open; after a fourth dot it has already been
  // closed.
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
      return TrLater("fewer than four parts");
    case Kind::kSignOrAmpersand:
      return part + " starts with +, - or &";
    case Kind::kExponentLetter:
      return part + " has E or D after its digits";
    case Kind::kAbove255:
      return part + " is above 255";
    case Kind::kMoreThanFourParts:
      return TrLater("more than four parts");
    case Kind::kNotDecimalDigits:
      return part + " is not one to three decimal digits";
  }
  return TrLater("not an address");
}

Expected<std::uint32_t, AddressTextError> ParseDottedAddress(std::string_view text) {
  if (const auto plain = ParsePlainDottedAddress(text)) {
    return *plain;
  }
  if (IsAscii(text)) {
    return ParseAscii(text);
  }
  // The narrowed string is a temporary that lives until ParseAscii returns, and the result holds
  // no view into it.
  return ParseAscii(NarrowFullWidth(text));
}

Expected<std::uint32_t, AddressTextError> ParseStrictDottedAddress(std::string_view text) {
  if (const auto plain = ParsePlainDottedAddress(text)) {
    return *plain;
  }
  const std::string narrow = IsAscii(text) ? std::string(text) : NarrowFullWidth(text);
  // This view points into narrow, which must therefore outlive the loop.
  std::string_view rest = narrow;
  const auto is_blank = [](char c) { return IsRemovedBlank(c) || c == '\r'; };
  while (!rest.empty() && is_blank(rest.front())) {
    rest.remove_prefix(1);
  }
  while (!rest.empty() && is_blank(rest.back())) {
    rest.remove_suffix(1);
  }
  std::uint32_t address = 0;
  int part = 0;
  for (;;) {
    const std::size_t dot = rest.find('.');
    const std::string_view digits = rest.substr(0, dot);
    ++part;
    // Parts are judged as they are cut, so "1.2.x" reports part 3 rather than too few parts, and
    // an empty text reports part 1.
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return Unexpected(AddressTextError{Kind::kNotDecimalDigits, part});
    }
    int value = 0;
    for (const char c : digits) {
      value = value * 10 + (c - '0');
    }
    if (value > 255) {
      return Unexpected(AddressTextError{Kind::kAbove255, part});
    }
    address = (address << 8) | static_cast<std::uint32_t>(value);
    if (dot == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(dot + 1);
    // A dot after the fourth part is enough to fail, whatever follows: "1.2.3.4." has too many
    // parts.
    if (part == 4) {
      return Unexpected(AddressTextError{Kind::kMoreThanFourParts, 0});
    }
  }
  if (part < 4) {
    return Unexpected(AddressTextError{Kind::kFewerThanFourParts, 0});
  }
  return address;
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
