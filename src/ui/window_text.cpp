/*
 * Turns UTF-8 text, paths and counts into UTF-16 strings for display. Paths are made absolute and
 * normalized, then pass through the same decoder as other text, while numbers are built from their
 * last digit forward.
 */
#include "ui/window_text.hpp"

#include <system_error>

#include "base/utf8.hpp"
#include "data/load_error.hpp"

namespace zorvik {

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = WellFormedUtf8Length(text);
    // Dropping one byte, not the rest, lets decoding resume at the next well-formed character.
    if (length == 0) {
      wide.push_back(u'\uFFFD');
      text.remove_prefix(1);
      continue;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    char32_t code = length == 1   ? byte(0)
                    : length == 2 ? byte(0) & 0x1FU
                    : length == 3 ? byte(0) & 0x0FU
                                  : byte(0) & 0x07U;
    for (std::size_t i = 1; i < length; ++i) {
      code = (code << 6U) | (byte(i) & 0x3FU);
    }
    // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      wide.push_back(static_cast<char16_t>(0xD800 + (code >> 10U)));
      wide.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FFU)));
    } else {
      wide.push_back(static_cast<char16_t>(code));
    }
    text.remove_prefix(length);
  }
  return wide;
}

std::u16string FullPathText(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error) {
    full = path;
  }
  return Utf8ToUtf16(PathText(full.lexically_normal().make_preferred()));
}

std::u16string GroupedNumber(std::uint64_t number) {
  std::u16string digits;
  int in_group = 0;
  // Testing after the first digit makes 0 come out as "0".
  do {
    // The comma waits for a fourth digit, so 123 gets none and 1234 becomes "1,234".
    if (in_group == 3) {
      digits.insert(digits.begin(), u',');
      in_group = 0;
    }
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + number % 10));
    number /= 10;
    ++in_group;
  } while (number != 0);
  return digits;
}

}  // namespace zorvik
