#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "base/ipv6_address.hpp"

namespace zorvik {

// Why a text is not an IPv6 address in one of the standard text forms.
struct Ipv6TextError {
  enum class Kind {
    kEmpty,
    kUnexpectedCharacter,  // not a hex digit, a colon or a dot where one belongs
    kGroupTooLong,         // more than four hex digits between colons
    kLoneColon,            // a single colon at the start or the end
    kSecondDoubleColon,    // "::" twice, or three colons in a row
    kTooManyGroups,        // more than eight groups, or "::" standing for none
    kTooFewGroups,         // fewer than eight groups and no "::"
    kBadIpv4Part,          // the dotted part is not four numbers 0 to 255 without leading zeros
  };
  Kind kind = Kind::kEmpty;
  std::size_t position = 0;  // the byte offset of the offending character, for the character kind
};

// A short English description, such as "more than four hex digits in a group".
std::string Describe(const Ipv6TextError& error);

// Reads the text forms of an IPv6 address: eight groups of one to four hex digits in either
// case between colons, "::" once in place of one or more zero groups, and the last 32 bits
// optionally written as a dotted IPv4 address. Nothing else: no blanks, brackets or zone.
// Allocates nothing and does not depend on the locale, since the loader calls it on every
// IPv6 line of the registries' files.
Expected<Ipv6Address, Ipv6TextError> ParseIpv6Address(std::string_view text);

// The canonical text form: lowercase, no leading zeros, the longest run of two or more zero
// groups (the first of equally long runs) written "::", and an IPv4-mapped address as
// ::ffff:a.b.c.d.
std::string FormatIpv6Address(Ipv6Address address);

}  // namespace zorvik
