#pragma once

#include <compare>
#include <cstdint>

namespace zorvik {

// An IPv6 address as a number: the first 64 bits in `high`, the last 64 in `low`, so that the
// default ordering is address order.
struct Ipv6Address {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  friend constexpr auto operator<=>(const Ipv6Address&, const Ipv6Address&) = default;
};

inline constexpr Ipv6Address kLastIpv6Address{~std::uint64_t{0}, ~std::uint64_t{0}};

}  // namespace zorvik
