/*
 * Reads an AS number by taking off the prefix, if there is one, and then adding up digits until
 * the end or the first thing that rules the text out.
 */
#include "base/as_number_text.hpp"

#include "base/ascii.hpp"

namespace zorvik {

// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61) and leaves 'a' as it is.
bool HasAsPrefix(std::string_view text) {
  return text.size() >= 2 && (text[0] | 0x20) == 'a' && (text[1] | 0x20) == 's';
}

std::optional<std::uint32_t> ParseAsNumber(std::string_view text, AsNumberForms forms) {
  if (HasAsPrefix(text)) {
    text.remove_prefix(2);
  } else if (forms == AsNumberForms::kPrefixedOnly) {
    return std::nullopt;
  }
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t number = 0;
  for (const char c : text) {
    if (!IsAsciiDigit(c)) {
      return std::nullopt;
    }
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so the 64-bit number can't overflow however long the text is.
    if (number > 0xFFFFFFFFU) {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(number);
}

}  // namespace zorvik
