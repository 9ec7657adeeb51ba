#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zorvik {

// Which texts name an AS number: "AS15169" and "as15169" always; the bare "15169" only where
// the text is known to be one, since a bare number is otherwise taken for an address.
enum class AsNumberForms { kPrefixedOnly, kBareAllowed };

// The number, 0 to 4294967295, written in decimal after "AS" in either case (or bare, where
// allowed); no sign, blanks or other characters. Nothing for any other text.
std::optional<std::uint32_t> ParseAsNumber(std::string_view text,
                                           AsNumberForms forms = AsNumberForms::kPrefixedOnly);

// Whether the text starts with "AS" in either case, and so can only be meant as an AS number.
bool HasAsPrefix(std::string_view text);

}  // namespace zorvik
