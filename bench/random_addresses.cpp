#include "random_addresses.hpp"

#include <random>

namespace zorvik::bench {

std::vector<std::uint32_t> RandomAddresses(std::size_t count) {
  // mt19937's output sequence is fixed by the standard, and each output is a uniform 32-bit
  // value, so the addresses are the same with every standard library.
  std::mt19937 generator(20260213);
  std::vector<std::uint32_t> addresses(count);
  for (auto& address : addresses) {
    address = static_cast<std::uint32_t>(generator());
  }
  return addresses;
}

std::vector<Ipv6Address> RandomIpv6AddressesInRows(std::span<const Ipv6Block> rows,
                                                   std::size_t count) {
  std::mt19937_64 generator(20260213);
  std::vector<Ipv6Address> addresses(count);
  for (auto& address : addresses) {
    const Ipv6Block& block = rows[generator() % rows.size()];
    const Ipv6Address host = HostBitsOf(block.prefix_length);
    address = {block.start.high | (generator() & host.high),
               block.start.low | (generator() & host.low)};
  }
  return addresses;
}

}  // namespace zorvik::bench
