#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/expected.hpp"
#include "base/ipv6_address.hpp"

namespace zorvik {

struct Ipv4Query {
  std::uint32_t address = 0;
};

struct Ipv6Query {
  Ipv6Address address;
};

struct AsNumberQuery {
  std::uint32_t number = 0;
};

// Every address from `first` to `last`, both included; first <= last.
struct Ipv4RangeQuery {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

struct Ipv6RangeQuery {
  Ipv6Address first;
  Ipv6Address last;
};

// One input of the command and what it asks for. `text` is the input as given, blanks
// around it included, and points into the caller's text.
struct Query {
  std::string_view text;
  std::variant<Ipv4Query, Ipv6Query, AsNumberQuery, Ipv4RangeQuery, Ipv6RangeQuery> value;
};

// Why an input asks for nothing, in words for the command's message.
struct QueryTextError {
  std::string reason;
};

std::string Describe(const QueryTextError& error);

struct QueryTextOptions {
  // A bare number is an AS number (--asn), not a dotted address with parts missing.
  bool bare_numbers_are_as_numbers = false;
  // IPv4 text by the window's lenient rules (--lenient), not only four decimal parts.
  bool lenient_ipv4 = false;
};

// Reads one input: a dotted IPv4 address, by the strict rules or the lenient ones (see
// QueryTextOptions); an IPv6 address, an IPv4-mapped
// one (::ffff:a.b.c.d) as the IPv4 address; an AS number, AS15169; or a range: a.b.c.d/len,
// a.b.c.d-e.f.g.h, x::/len or x::-y::, whose addresses are in the plain forms. Blanks around
// the input, and around a range's "-" or "/", are ignored.
Expected<Query, QueryTextError> ParseQuery(std::string_view text, QueryTextOptions options = {});

}  // namespace zorvik
