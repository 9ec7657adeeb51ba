#include "cli/input_text.hpp"

namespace zorvik {

std::string Describe(const InputError& error) {
  if (const auto* text = std::get_if<AddressTextError>(&error)) {
    return Describe(*text);
  }
  return "longer than " + std::to_string(kLongestInputLine) + " bytes";
}

std::string_view StartOfText(std::string_view text, std::size_t most) {
  if (text.size() <= most) {
    return text;
  }
  // Back off the continuation bytes (10xxxxxx) of a character that the cut would split; a
  // character has at most three, so more of them are not UTF-8 and are cut where they are.
  for (std::size_t length = most; length + 3 >= most && length > 0; --length) {
    if ((static_cast<unsigned char>(text[length]) & 0xC0U) != 0x80U) {
      return text.substr(0, length);
    }
  }
  return text.substr(0, most);
}

}  // namespace zorvik
