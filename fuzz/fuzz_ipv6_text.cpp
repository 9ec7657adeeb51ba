// Any text as an IPv6 address, and as one input of the command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/ipv6_text.hpp"
#include "checks.hpp"
#include "cli/query_text.hpp"

#if defined(__linux__)
#include <arpa/inet.h>
#endif

namespace {

using zorvik::Ipv6Address;
using zorvik::fuzz::Require;

// Changes a to z and nothing else, so the result differs from the text in letter case alone and
// must read as the same address.
std::string Uppercase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return upper;
}

#if defined(__linux__)
// The system's reading, where the text can be given to it: it stops at a NUL byte.
void CheckAgainstSystem(std::string_view text,
                        const zorvik::Expected<Ipv6Address, zorvik::Ipv6TextError>& address) {
  // c_str() would end the text at the NUL for inet_pton, which would then read "::1" out of "::1",
  // NUL, "x". Such texts are settled here and never reach the comparison.
  if (text.find('\0') != std::string_view::npos) {
    Require(!address, "a text with a NUL byte is not an address");
    return;
  }
  unsigned char bytes[16];
  const bool system_reads = inet_pton(AF_INET6, std::string(text).c_str(), bytes) == 1;
  Require(address.has_value() == system_reads, "reads the texts that inet_pton reads");
  if (system_reads) {
    Ipv6Address expected;
    // inet_pton writes the address in network order, so bytes 0 to 7 build the high half and 8 to
    // 15 the low one, the first byte ending on top. For ::1 only bytes[15] is 1, which leaves high
    // at 0 and low at 1.
    for (int i = 0; i < 8; ++i) {
      expected.high = (expected.high << 8) | bytes[i];
      expected.low = (expected.low << 8) | bytes[i + 8];
    }
    Require(*address == expected, "reads the value that inet_pton reads");
  }
}
#endif

// Takes texts that are no address as well, so failures and ranges are checked here, while the
// caller checks single addresses.
void CheckQuery(std::string_view text) {
  const auto query = zorvik::ParseQuery(text);
  if (!query) {
    Require(!zorvik::Describe(query.error()).empty(), "a failure has a reason");
    return;
  }
  Require(query->text == text, "a query keeps its text");
  if (const auto* range = std::get_if<zorvik::Ipv4RangeQuery>(&query->value)) {
    Require(range->first <= range->last, "an IPv4 range runs upwards");
  }
  if (const auto* range = std::get_if<zorvik::Ipv6RangeQuery>(&query->value)) {
    Require(range->first <= range->last, "an IPv6 range runs upwards");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto address = zorvik::ParseIpv6Address(text);
  if (address) {
    const std::string formatted = zorvik::FormatIpv6Address(*address);
    const auto again = zorvik::ParseIpv6Address(formatted);
    // Values are compared, not texts, since one address has many spellings: 0:0::1 and ::1 are the
    // same.
    Require(again && *again == *address, "the formatted address reads back the same");
    Require(formatted.find_first_of("ABCDEF") == std::string::npos, "written in lowercase");
    const auto upper = zorvik::ParseIpv6Address(Uppercase(text));
    Require(upper && *upper == *address, "hex digits read the same in either case");
    const auto query = zorvik::ParseQuery(text);
    Require(query.has_value(), "an IPv6 address is a query");
    const bool mapped = address->high == 0 && (address->low >> 32) == 0xFFFF;
    if (mapped) {
      const auto* ipv4 = std::get_if<zorvik::Ipv4Query>(&query->value);
      Require(ipv4 != nullptr && ipv4->address == static_cast<std::uint32_t>(address->low),
              "an IPv4-mapped address is asked as its IPv4 address");
    } else {
      const auto* ipv6 = std::get_if<zorvik::Ipv6Query>(&query->value);
      Require(ipv6 != nullptr && ipv6->address == *address, "an IPv6 address is asked as itself");
    }
  }
#if defined(__linux__)
  CheckAgainstSystem(text, address);
#endif
  CheckQuery(text);
  return 0;
}
