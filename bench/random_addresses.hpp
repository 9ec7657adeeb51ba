#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/ipv6_address.hpp"
#include "data/block_table.hpp"

namespace zorvik::bench {

// `count` addresses drawn uniformly from the whole IPv4 space, the same ones on every run.
std::vector<std::uint32_t> RandomAddresses(std::size_t count);

// `count` IPv6 addresses, each in a row drawn uniformly from `rows` (not empty), at a uniformly
// random place in its prefix; the same ones on every run. The registries hold a sliver of the
// IPv6 space, so addresses drawn from the whole of it would nearly all fall outside every block.
std::vector<Ipv6Address> RandomIpv6AddressesInRows(std::span<const Ipv6Block> rows,
                                                   std::size_t count);

}  // namespace zorvik::bench
