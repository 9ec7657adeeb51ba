#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zorvik {

// A 64-bit checksum of `bytes` that any change of a few bits, a cut or a shift changes with all
// but negligible odds. Not for use against someone who forges a file.
std::uint64_t ContentChecksum(std::span<const std::byte> bytes);

}  // namespace zorvik
