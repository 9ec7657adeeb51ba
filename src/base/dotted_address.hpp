#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace zorvik {

// Why a text is not an IPv4 address in dotted form.
struct AddressTextError {
  enum class Kind {
    kFewerThanFourParts,
    kSignOrAmpersand,  // a part starts with +, - or &
    kExponentLetter,   // a part's leading digits are followed by E or D
    kAbove255,
    kMoreThanFourParts,  // strict reading only
    kNotDecimalDigits,   // strict reading only: a part is not one to three digits 0-9
  };
  Kind kind = Kind::kFewerThanFourParts;
  int part = 0;  // 1 to 4; 0 for kFewerThanFourParts
};

// A short English description, such as "part 2 is above 255".
std::string Describe(const AddressTextError& error);

// Converts dotted text to an address, most significant octet first in the high bits.
// The rules are lenient in the old way: parts after the fourth are ignored; spaces, tabs and
// line feeds inside a part are removed; an empty part or one starting with another character
// (a letter, say) is 0; a run of leading digits is read in decimal and whatever follows it is
// ignored. Full-width digits, full stops and the ideographic space count as their ASCII forms.
Expected<std::uint32_t, AddressTextError> ParseDottedAddress(std::string_view text);

// The same for text in the plain form only, four runs of one to three digits between three
// dots, each at most 255, as the registries' files and most typed or logged addresses have it;
// nothing for any other text, which ParseDottedAddress reads by the general rules.
std::optional<std::uint32_t> ParsePlainDottedAddress(std::string_view text);

// The strict reading: four parts of one to three decimal digits, each at most 255, between
// three dots, with blanks around the whole text only. Full-width digits, full stops and the
// ideographic space count as their ASCII forms, as in ParseDottedAddress.
Expected<std::uint32_t, AddressTextError> ParseStrictDottedAddress(std::string_view text);

std::string FormatDottedAddress(std::uint32_t address);

}  // namespace zorvik
