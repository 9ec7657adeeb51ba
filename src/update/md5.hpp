#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvik {

// MD5 (RFC 1321), the digest the registries publish beside their statistics. It guards
// against damaged transfers only; it is no protection against a forged file.
class Md5 {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  void Update(std::string_view bytes);
  // The digest of everything given to Update; the object is spent afterwards.
  Digest Finish();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 4> state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_bytes_ = 0;
};

// The digest as 32 lower-case hex digits.
std::string ToHex(const Md5::Digest& digest);

// The MD5 of `bytes` as 32 lower-case hex digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace zorvik
