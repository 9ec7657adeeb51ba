#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvik::bench {

// `count` addresses drawn uniformly from the whole IPv4 space, the same ones on every run.
std::vector<std::uint32_t> RandomAddresses(std::size_t count);

}  // namespace zorvik::bench
