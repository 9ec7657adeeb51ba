/*
 * Converts IPv6 text to a pair of 64-bit halves and back, working in both directions through an
 * array of eight 16-bit groups. The parser fills that array from the left in one pass and
 * remembers the index where "::" stood; only at the end does it shift the later groups right and
 * zero the gap. A dot hands the rest of the text, from the start of the current group, to the
 * embedded IPv4 reader. The formatter splits the halves into groups again and looks for the zero
 * run to shorten.
 */
#include "base/ipv6_text.hpp"

#include <array>
#include <cstdint>

#include "base/translation.hpp"

namespace zorvik {
namespace {

using Kind = Ipv6TextError::Kind;
constexpr int kGroups = 8;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  // Setting bit 0x20 folds A-F onto a-f, and no other character lands in that range.
  const char lower = static_cast<char>(c | 0x20);
  if (lower >= 'a' && lower <= 'f') {
    return lower - 'a' + 10;
  }
  return -1;
}

// Four decimal numbers 0 to 255 between three dots, the whole of `text`. Leading zeros are
// refused, as the standard tools refuse them here: some would read them as octal.
bool ParseEmbeddedIpv4(std::string_view text, std::uint32_t& address) {
  std::uint32_t value = 0;
  unsigned digits = 0;
  unsigned dots = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      // A second digit after a lone 0 is refused, so "0" passes and "01" does not.
      if (digits == 1 && value == 0) {
        return false;
      }
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      // Checked at each digit, this bounds the value; with leading zeros refused, it also limits a
      // number to three digits without a separate count.
      if (value > 255) {
        return false;
      }
      ++digits;
    } else if (c == '.') {
      if (digits == 0 || ++dots > 3) {
        return false;
      }
      // Four such shifts push out whatever the caller's variable held. On failure it may be left
      // partly filled, so it is meaningful only when the result is true.
      address = (address << 8) | value;
      value = 0;
      digits = 0;
    } else {
      return false;
    }
  }
  if (dots != 3 || digits == 0) {
    return false;
  }
  address = (address << 8) | value;
  return true;
}

Ipv6Address FromGroups(const std::array<std::uint16_t, kGroups>& groups) {
  Ipv6Address address;
  for (int i = 0; i < 4; ++i) {
    address.high = (address.high << 16) | groups[i];
    address.low = (address.low << 16) | groups[i + 4];
  }
  return address;
}

std::array<std::uint16_t, kGroups> ToGroups(Ipv6Address address) {
  std::array<std::uint16_t, kGroups> groups{};
  for (int i = 0; i < 4; ++i) {
    // The shifts are 48, 32, 16 and 0, and the cast drops the higher groups left above the wanted
    // one.
    groups[i] = static_cast<std::uint16_t>(address.high >> (48 - 16 * i));
    groups[i + 4] = static_cast<std::uint16_t>(address.low >> (48 - 16 * i));
  }
  return groups;
}

}  // namespace

std::string Describe(const Ipv6TextError& error) {
  switch (error.kind) {
    case Kind::kEmpty:
      return TrLater("empty");
    case Kind::kUnexpectedCharacter:
      // Positions are byte offsets from 0, while the message counts from 1.
      return "character " + std::to_string(error.position + 1) +
             " is not a hex digit, colon or dot";
    case Kind::kGroupTooLong:
      return TrLater("more than four hex digits in a group");
    case Kind::kLoneColon:
      return TrLater("a single colon at the start or end");
    case Kind::kSecondDoubleColon:
      return TrLater("more than one ::");
    case Kind::kTooManyGroups:
      return TrLater("more than eight groups");
    case Kind::kTooFewGroups:
      return TrLater("fewer than eight groups and no ::");
    case Kind::kBadIpv4Part:
      return TrLater("the dotted part is not four numbers 0 to 255");
  }
  return TrLater("not an IPv6 address");
}

Expected<Ipv6Address, Ipv6TextError> ParseIpv6Address(std::string_view text) {
  if (text.empty()) {
    return Unexpected(Ipv6TextError{Kind::kEmpty, 0});
  }
  std::array<std::uint16_t, kGroups> groups{};
  int count = 0;             // groups written so far
  int double_colon_at = -1;  // the group index that "::" stands before
  std::size_t i = 0;
  // A leading colon is handled apart, so that in the loop a colon without digits before it must
  // follow another colon.
  if (text[0] == ':') {
    if (text.size() < 2 || text[1] != ':') {
      return Unexpected(Ipv6TextError{Kind::kLoneColon, 0});
    }
    double_colon_at = 0;
    i = 2;
  }
  std::size_t group_start = i;
  std::uint32_t value = 0;
  unsigned digits = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const int digit = HexDigitValue(c);
    if (digit >= 0) {
      if (++digits > 4) {
        return Unexpected(Ipv6TextError{Kind::kGroupTooLong, i});
      }
      value = (value << 4) | static_cast<std::uint32_t>(digit);
    } else if (c == ':') {
      if (digits == 0) {
        // Only ever after another colon: "::", or a third colon.
        if (double_colon_at >= 0) {
          return Unexpected(Ipv6TextError{Kind::kSecondDoubleColon, i});
        }
        // In "1::2" the first colon stores group 1 and the second arrives here with count 1, so
        // the gap lies before index 1.
        double_colon_at = count;
      } else {
        // A final "::" does not come this way: its second colon has no digits before it.
        if (i + 1 == text.size()) {
          return Unexpected(Ipv6TextError{Kind::kLoneColon, i});
        }
        if (count == kGroups) {
          return Unexpected(Ipv6TextError{Kind::kTooManyGroups, i});
        }
        groups[count++] = static_cast<std::uint16_t>(value);
      }
      value = 0;
      digits = 0;
      group_start = i + 1;
    } else if (c == '.') {
      // The rest, from the start of this group, is the dotted part: two groups' worth.
      std::uint32_t ipv4 = 0;
      if (!ParseEmbeddedIpv4(text.substr(group_start), ipv4)) {
        return Unexpected(Ipv6TextError{Kind::kBadIpv4Part, group_start});
      }
      if (count + 2 > kGroups) {
        return Unexpected(Ipv6TextError{Kind::kTooManyGroups, group_start});
      }
      groups[count++] = static_cast<std::uint16_t>(ipv4 >> 16);
      groups[count++] = static_cast<std::uint16_t>(ipv4);
      // Otherwise the hex reading of the first number would be stored as one more group after the
      // loop.
      digits = 0;
      break;
    } else {
      return Unexpected(Ipv6TextError{Kind::kUnexpectedCharacter, i});
    }
  }
  // The last group has no colon after it and is stored here; after a closing "::" or a dotted part
  // there is none.
  if (digits > 0) {
    if (count == kGroups) {
      return Unexpected(Ipv6TextError{Kind::kTooManyGroups, text.size() - 1});
    }
    groups[count++] = static_cast<std::uint16_t>(value);
  }
  if (double_colon_at < 0) {
    if (count != kGroups) {
      return Unexpected(Ipv6TextError{Kind::kTooFewGroups, text.size()});
    }
    return FromGroups(groups);
  }
  // Eight written groups leave "::" nothing to stand for. Past this check the shift below is at
  // least one place.
  if (count == kGroups) {
    return Unexpected(Ipv6TextError{Kind::kTooManyGroups, text.size()});
  }
  // Moves the groups after "::" to the end and fills the gap with zeros.
  const int after = count - double_colon_at;
  // Copying from the last group down keeps the overlapping ranges from overwriting groups not yet
  // moved. For "1::2:3", 3 goes to index 7 and 2 to index 6.
  for (int k = 0; k < after; ++k) {
    groups[kGroups - 1 - k] = groups[count - 1 - k];
  }
  // This also clears the old copies of moved groups: in "1::2:3", indexes 1 to 5 become zero.
  for (int k = double_colon_at; k < kGroups - after; ++k) {
    groups[k] = 0;
  }
  return FromGroups(groups);
}

std::string FormatIpv6Address(Ipv6Address address) {
  constexpr char kHex[] = "0123456789abcdef";
  const auto groups = ToGroups(address);
  std::string text;
  text.reserve(45);  // the longest form, ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255
  const auto append_group = [&](std::uint16_t group) {
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (group >> shift) & 0xFU;
      // The last nibble is written even when zero, so 0x0db8 gives "db8" and 0 gives "0".
      if (started || nibble != 0 || shift == 0) {
        text += kHex[nibble];
        started = true;
      }
    }
  };
  const bool mapped_ipv4 = address.high == 0 && (address.low >> 32) == 0xFFFF;
  if (mapped_ipv4) {
    text = "::ffff:";
    for (int shift = 24; shift >= 0; shift -= 8) {
      text += std::to_string((address.low >> shift) & 0xFFU);
      if (shift != 0) {
        text += '.';
      }
    }
    return text;
  }
  // The longest run of zero groups, the first of equally long ones; a run of one stays.
  int best_start = -1;
  // Starting at 1 with a strict comparison below leaves a single zero group written out and lets
  // the first of equal runs win: 2001:db8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1.
  int best_length = 1;
  for (int start = 0; start < kGroups;) {
    if (groups[start] != 0) {
      ++start;
      continue;
    }
    int end = start;
    while (end < kGroups && groups[end] == 0) {
      ++end;
    }
    if (end - start > best_length) {
      best_start = start;
      best_length = end - start;
    }
    start = end;
  }
  for (int i = 0; i < kGroups; ++i) {
    if (i == best_start) {
      text += "::";
      // The loop's own increment supplies the last step past the run.
      i += best_length - 1;
      continue;
    }
    // The group right after the run needs no colon, as "::" already ends in one. Without a run the
    // sum is 0, which excludes no further group.
    if (i > 0 && i != best_start + best_length) {
      text += ':';
    }
    append_group(groups[i]);
  }
  return text;
}

}  // namespace zorvik
