/*
 * Mixes whole 32-byte blocks into four lanes, folds the lanes into a sum that starts from the
 * length, then adds the remaining bytes one by one and scrambles the result.
 */
#include "base/checksum.hpp"

#include <array>
#include <cstring>

namespace zorvik {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87U;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FU;

// `bits` must be 1 to 63, as a shift by 64 is undefined; the calls here use 31, 1, 8, 15 and 22.
std::uint64_t Rotated(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

std::uint64_t Mixed(std::uint64_t lane, std::uint64_t word) {
  return Rotated(lane + word * kPrime2, 31) * kPrime1;
}

// Copies, so `bytes` needs no alignment; the word follows the machine's byte order, and so does
// the checksum.
std::uint64_t WordAt(const std::byte* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

std::uint64_t ContentChecksum(std::span<const std::byte> bytes) {
  // Four independent lanes of 8 bytes, so that the multiplications overlap.
  std::array<std::uint64_t, 4> lanes{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
  std::size_t at = 0;
  for (; at + 32 <= bytes.size(); at += 32) {
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
      lanes[lane] = Mixed(lanes[lane], WordAt(bytes.data() + at + 8 * lane));
    }
  }
  std::uint64_t sum = bytes.size() * kPrime1;
  for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
    // Each lane gets its own rotation and number, so swapped lanes don't fold alike.
    sum = Mixed(sum ^ Rotated(lanes[lane], static_cast<int>(7 * lane + 1)), lane);
  }
  for (; at < bytes.size(); ++at) {
    sum = Mixed(sum, static_cast<std::uint64_t>(bytes[at]) + 1);
  }
  sum ^= sum >> 33;
  sum *= kPrime2;
  sum ^= sum >> 29;
  return sum;
}

}  // namespace zorvik
