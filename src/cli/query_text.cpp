/*
 * Reads one input's text into an address, an AS number or a range, or gives the reason it is none
 * of them. ParseQuery tries the plain dotted form first; ParseTrimmed then tests for an AS number,
 * a range and a single address, in that order. Once the start of a text marks it as an AS number
 * or a range, an error further on is reported and no other form is tried. IPv4-mapped IPv6
 * addresses become IPv4 queries, so both spellings of an address lead to the same lookup.
 */
#include "cli/query_text.hpp"

#include <optional>

#include "base/as_number_text.hpp"
#include "base/ascii.hpp"
#include "base/dotted_address.hpp"
#include "base/ipv6_text.hpp"
#include "base/translation.hpp"

namespace zorvik {
namespace {

using QueryValue = decltype(Query::value);

// Three bytes in UTF-8, so it is matched as a string and removed whole, never byte by byte.
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

bool IsAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without the blanks around it, the ideographic space that the dotted reading also
// takes for a blank included.
std::string_view TrimBlanks(std::string_view text) {
  // Loops until neither kind of blank is in front, since the two may alternate.
  for (;;) {
    if (!text.empty() && IsAsciiBlank(text.front())) {
      text.remove_prefix(1);
    } else if (text.starts_with(kIdeographicSpace)) {
      text.remove_prefix(kIdeographicSpace.size());
    } else {
      break;
    }
  }
  for (;;) {
    if (!text.empty() && IsAsciiBlank(text.back())) {
      text.remove_suffix(1);
    } else if (text.ends_with(kIdeographicSpace)) {
      text.remove_suffix(kIdeographicSpace.size());
    } else {
      break;
    }
  }
  return text;
}

// ::ffff:808:808 has a low half of 0x0000FFFF08080808: the upper 32 bits are 0xFFFF, and
// MappedIpv4 keeps the lower 32, which is 8.8.8.8.
bool IsIpv4Mapped(Ipv6Address address) {
  return address.high == 0 && (address.low >> 32) == 0xFFFF;
}

std::uint32_t MappedIpv4(Ipv6Address address) { return static_cast<std::uint32_t>(address.low); }

// An address in a range: the plain dotted form, or IPv6 text.
using RangeEnd = std::variant<std::uint32_t, Ipv6Address>;

// Takes no options, so the lenient IPv4 rules do not change what a range's end may be.
std::optional<RangeEnd> ParseRangeEnd(std::string_view text) {
  if (const auto ipv4 = ParsePlainDottedAddress(text)) {
    return *ipv4;
  }
  if (const auto ipv6 = ParseIpv6Address(text)) {
    return *ipv6;
  }
  return std::nullopt;
}

// A range's end as the other end's family has it: an IPv4-mapped IPv6 address is its IPv4
// address, and an IPv4 address is not widened, since the two families' answers differ.
std::optional<std::uint32_t> AsIpv4(const RangeEnd& end) {
  if (const auto* ipv4 = std::get_if<std::uint32_t>(&end)) {
    return *ipv4;
  }
  const Ipv6Address ipv6 = std::get<Ipv6Address>(end);
  if (IsIpv4Mapped(ipv6)) {
    return MappedIpv4(ipv6);
  }
  return std::nullopt;
}

QueryTextError Failure(std::string reason) { return QueryTextError{std::move(reason)}; }

Expected<QueryValue, QueryTextError> ParseDashRange(std::string_view whole, const RangeEnd& first,
                                                    std::string_view last_text) {
  const auto last = ParseRangeEnd(last_text);
  if (!last) {
    return Unexpected(Failure(TrLater("what follows - is not an IPv4 or IPv6 address")));
  }
  const auto first_ipv4 = AsIpv4(first);
  const auto last_ipv4 = AsIpv4(*last);
  if (first_ipv4 && last_ipv4) {
    if (*first_ipv4 > *last_ipv4) {
      return Unexpected(Failure(TrLater("the range's first address is after its last")));
    }
    return QueryValue(Ipv4RangeQuery{*first_ipv4, *last_ipv4});
  }
  // At least one end has no IPv4 form here. If the other was written in dotted form, its pointer
  // is null and the range is refused; a mapped end written as IPv6 still passes and gives an IPv6
  // range.
  const auto* first_ipv6 = std::get_if<Ipv6Address>(&first);
  const auto* last_ipv6 = std::get_if<Ipv6Address>(&*last);
  if (first_ipv6 == nullptr || last_ipv6 == nullptr) {
    return Unexpected(Failure(std::string(whole) + " mixes an IPv4 and an IPv6 address"));
  }
  if (*first_ipv6 > *last_ipv6) {
    return Unexpected(Failure(TrLater("the range's first address is after its last")));
  }
  return QueryValue(Ipv6RangeQuery{*first_ipv6, *last_ipv6});
}

// A prefix length: one to three decimal digits, at most `longest`.
std::optional<int> ParsePrefixLength(std::string_view text, int longest) {
  // The limit of three digits keeps the value at 999 or less, so the sum below cannot overflow.
  // Leading zeros are accepted: 024 reads as 24.
  if (text.empty() || text.size() > 3) {
    return std::nullopt;
  }
  int length = 0;
  for (const char c : text) {
    if (!IsAsciiDigit(c)) {
      return std::nullopt;
    }
    length = length * 10 + (c - '0');
  }
  if (length > longest) {
    return std::nullopt;
  }
  return length;
}

// The mask of the bits after the prefix: /24 gives 0xFF, /0 gives all 32 bits and /32 gives none.
std::uint32_t Ipv4HostBits(int length) {
  return static_cast<std::uint32_t>(std::uint64_t{0xFFFFFFFF} >> length);  // no shift by 32
}

// Splits the mask at bit 64. For /48 the high half is 0xFFFF and the low half all ones; for /96
// the high half is 0 and the low half 0xFFFFFFFF. Shifting a 64-bit value by 64 is undefined,
// hence the separate case in `half`.
Ipv6Address Ipv6HostBits(int length) {
  const auto half = [](int bits) {  // the low `64 - bits` bits set, bits from 0 to 64
    return bits >= 64 ? std::uint64_t{0} : ~std::uint64_t{0} >> bits;
  };
  return Ipv6Address{length >= 64 ? 0 : half(length), half(length <= 64 ? 0 : length - 64)};
}

std::string BitsPastLength(std::string_view whole, std::string_view length_text,
                           const std::string& prefix) {
  return std::string(whole) + " has bits set past /" + std::string(length_text) +
         "; the prefix is " + prefix + "/" + std::string(length_text);
}

Expected<QueryValue, QueryTextError> ParseIpv4Prefix(std::string_view whole, std::uint32_t start,
                                                     std::string_view length_text) {
  const auto length = ParsePrefixLength(length_text, 32);
  if (!length) {
    return Unexpected(Failure(TrLater("the prefix length is not a number from 0 to 32")));
  }
  const std::uint32_t host = Ipv4HostBits(*length);
  if ((start & host) != 0) {
    return Unexpected(
        Failure(BitsPastLength(whole, length_text, FormatDottedAddress(start & ~host))));
  }
  return QueryValue(Ipv4RangeQuery{start, start | host});
}

Expected<QueryValue, QueryTextError> ParseIpv6Prefix(std::string_view whole, Ipv6Address start,
                                                     std::string_view length_text) {
  const auto length = ParsePrefixLength(length_text, 128);
  if (!length) {
    return Unexpected(Failure(TrLater("the prefix length is not a number from 0 to 128")));
  }
  const Ipv6Address host = Ipv6HostBits(*length);
  if ((start.high & host.high) != 0 || (start.low & host.low) != 0) {
    const Ipv6Address proper{start.high & ~host.high, start.low & ~host.low};
    return Unexpected(Failure(BitsPastLength(whole, length_text, FormatIpv6Address(proper))));
  }
  const Ipv6Address last{start.high | host.high, start.low | host.low};
  // A prefix within ::ffff:0:0/96 holds IPv4-mapped addresses only: the IPv4 range.
  if (IsIpv4Mapped(start) && *length >= 96) {
    return QueryValue(Ipv4RangeQuery{MappedIpv4(start), MappedIpv4(last)});
  }
  return QueryValue(Ipv6RangeQuery{start, last});
}

Expected<QueryValue, QueryTextError> ParseTrimmed(std::string_view original, std::string_view text,
                                                  QueryTextOptions options) {
  // Without the option, a bare 15169 goes on to the dotted reading below.
  if (HasAsPrefix(text) || (options.bare_numbers_are_as_numbers && !text.empty() &&
                            text.find_first_not_of("0123456789") == std::string_view::npos)) {
    const auto forms = options.bare_numbers_are_as_numbers ? AsNumberForms::kBareAllowed
                                                           : AsNumberForms::kPrefixedOnly;
    if (const auto number = ParseAsNumber(text, forms)) {
      return QueryValue(AsNumberQuery{*number});
    }
    return Unexpected(Failure(TrLater("not an AS number from 0 to 4294967295")));
  }
  // A range when what comes before its "-" or "/" is an address in a plain form; otherwise the
  // text is read as a single address, for the messages that reading gives.
  for (const char separator : {'-', '/'}) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
      continue;
    }
    const auto first = ParseRangeEnd(TrimBlanks(text.substr(0, at)));
    if (!first) {
      continue;
    }
    const std::string_view rest = TrimBlanks(text.substr(at + 1));
    if (separator == '-') {
      return ParseDashRange(text, *first, rest);
    }
    if (const auto* ipv4 = std::get_if<std::uint32_t>(&*first)) {
      return ParseIpv4Prefix(text, *ipv4, rest);
    }
    return ParseIpv6Prefix(text, std::get<Ipv6Address>(*first), rest);
  }
  // A colon settles the family, so a mistyped IPv6 address gets an IPv6 message and not a dotted
  // one.
  if (text.find(':') != std::string_view::npos) {
    const auto ipv6 = ParseIpv6Address(text);
    if (!ipv6) {
      return Unexpected(Failure("not an IPv6 address: " + Describe(ipv6.error())));
    }
    if (IsIpv4Mapped(*ipv6)) {
      return QueryValue(Ipv4Query{MappedIpv4(*ipv6)});
    }
    return QueryValue(Ipv6Query{*ipv6});
  }
  // The dotted reading removes blanks itself, inside the text too, so it gets the text whole.
  const auto ipv4 =
      options.lenient_ipv4 ? ParseDottedAddress(original) : ParseStrictDottedAddress(original);
  if (!ipv4) {
    return Unexpected(Failure(Describe(ipv4.error())));
  }
  return QueryValue(Ipv4Query{*ipv4});
}

}  // namespace

std::string Describe(const QueryTextError& error) { return error.reason; }

Expected<Query, QueryTextError> ParseQuery(std::string_view text, QueryTextOptions options) {
  // Most inputs are plain dotted addresses: those skip the rest.
  if (const auto plain = ParsePlainDottedAddress(text)) {
    return Query{text, Ipv4Query{*plain}};
  }
  // Both forms are passed on: the trimmed text for the tests, the original for the dotted reading.
  // The Query also gets the original, blanks included.
  auto value = ParseTrimmed(text, TrimBlanks(text), options);
  if (!value) {
    return Unexpected(std::move(value).error());
  }
  return Query{text, *value};
}

}  // namespace zorvik
