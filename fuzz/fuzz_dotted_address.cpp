// Any text as a dotted address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/dotted_address.hpp"
#include "checks.hpp"

namespace {

using zorvik::fuzz::Require;
using Result = zorvik::Expected<std::uint32_t, zorvik::AddressTextError>;

bool Same(const Result& a, const Result& b) {
  if (a.has_value() != b.has_value()) {
    return false;
  }
  if (a.has_value()) {
    return *a == *b;
  }
  return a.error().kind == b.error().kind && a.error().part == b.error().part;
}

// Four decimal octets, 0 to 255, without leading zeros, between three dots.
bool IsFourOctets(std::string_view text) {
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = text.find('.');
    if ((part < 3) == (dot == std::string_view::npos)) {
      return false;
    }
    const std::string_view octet = text.substr(0, dot);
    if (octet.empty() || octet.size() > 3 || (octet.size() > 1 && octet[0] == '0') ||
        octet.find_first_not_of("0123456789") != std::string_view::npos ||
        std::stoi(std::string(octet)) > 255) {
      return false;
    }
    text.remove_prefix(part < 3 ? dot + 1 : text.size());
  }
  return true;
}

// The text with its ASCII digits and full stops written full-width, as a Japanese input method
// types them.
std::string FullWidth(std::string_view text) {
  std::string wide;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      wide += "\xEF\xBC";
      wide += static_cast<char>(0x90 + (c - '0'));
    } else if (c == '.') {
      wide += "\xEF\xBC\x8E";
    } else {
      wide += c;
    }
  }
  return wide;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Result result = zorvik::ParseDottedAddress(text);
  if (result) {
    const std::string formatted = zorvik::FormatDottedAddress(*result);
    Require(IsFourOctets(formatted), "an address formats as four octets");
    const Result again = zorvik::ParseDottedAddress(formatted);
    Require(again && *again == *result, "the formatted address reads back the same");
  }
  // The fast reading of plain addresses and the general one must agree: a fifth part, which
  // is ignored, or full-width forms send the same text down the general path.
  if (result || result.error().kind != zorvik::AddressTextError::Kind::kFewerThanFourParts) {
    Require(Same(zorvik::ParseDottedAddress(std::string(text) + ".9"), result),
            "a fifth part is ignored");
  }
  Require(Same(zorvik::ParseDottedAddress(FullWidth(text)), result),
          "full-width digits and full stops read as ASCII ones");
  // The strict reading takes a part of what the lenient one takes, and reads it the same, but
  // for a CR around the text, a blank to the strict reading only.
  const Result strict = zorvik::ParseStrictDottedAddress(text);
  if (strict && text.find('\r') == std::string_view::npos) {
    Require(result && *result == *strict, "a strict address reads the same by the lenient rules");
  }
  Require(Same(zorvik::ParseStrictDottedAddress(FullWidth(text)), strict),
          "the strict reading folds full-width forms too");
  return 0;
}
