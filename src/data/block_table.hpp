#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/fresh_memory.hpp"
#include "base/ipv6_address.hpp"

namespace zorvik {

using CodeId = std::uint32_t;

// The kinds of record the registries' files hold.
enum class RecordKind : std::uint8_t { kIpv4, kIpv6, kAsn };

// One IPv4 allocation: the addresses start to start + value - 1. An AS-number record is kept
// in the same form: the numbers start to start + value - 1.
// Rows are written to the kept index as they lie in memory, so the records have no padding that
// the compiler leaves unset: what would be padding is a member that is always zero.
struct AddressBlock {
  CodeId cc = 0;              // the country code as in field 2, see BlockTable::codes
  std::uint32_t start = 0;    // field 4, converted when loading
  std::uint32_t value = 0;    // field 5: the number of addresses, 1 to 2^31 - 1 (of AS numbers,
                              // 1 to 2^32 - 1)
  std::uint32_t line = 0;     // the line of the registry file the block came from
  std::uint8_t registry = 0;  // index into kRegistryFiles
  std::array<std::uint8_t, 3> unused{};
  // Fields 6 and 7, kept only to show where an answer comes from (see BlockTable::DateOf
  // and StatusOf).
  std::uint32_t date = 0;
  std::uint32_t status = 0;
};

// The bits after the first `prefix_length` (0 to 128) of an address: the host part of a prefix.
constexpr Ipv6Address HostBitsOf(int prefix_length) {
  const auto ones = [](int bits) {
    return bits <= 0    ? std::uint64_t{0}
           : bits >= 64 ? ~std::uint64_t{0}
                        : (std::uint64_t{1} << bits) - 1;
  };
  const int host_bits = 128 - prefix_length;
  return {ones(host_bits - 64), ones(host_bits)};
}

// One IPv6 allocation: the prefix of `prefix_length` bits that `start` begins, the bits of
// `start` after the prefix all zero. The other fields are as in AddressBlock.
struct Ipv6Block {
  Ipv6Address start;
  CodeId cc = 0;
  std::uint32_t line = 0;
  std::uint32_t date = 0;
  std::uint32_t status = 0;
  std::uint8_t prefix_length = 0;  // 0 to 128
  std::uint8_t registry = 0;
  std::array<std::uint8_t, 6> unused{};  // see AddressBlock

  // The last address of the prefix.
  [[nodiscard]] Ipv6Address last() const {
    const Ipv6Address host = HostBitsOf(prefix_length);
    return {start.high | host.high, start.low | host.low};
  }
};

// Lets a map keyed by strings be searched with a view, without making a string first.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};
using TextIds = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;

// The registries' records of the three kinds, each kind in load order: registries in order,
// each in file order. The kinds share their codes and texts.
struct BlockTable {
  // The IPv4 rows, by far the most, start on a huge page: written once, then only read.
  FreshVector<AddressBlock> rows;
  std::vector<Ipv6Block> ipv6_rows;
  std::vector<AddressBlock> asn_rows;
  std::vector<std::string> codes;  // each distinct country code once, indexed by CodeId
  TextIds code_ids;
  // The distinct date and status texts, each cut to kMaxDetail bytes. A date of eight digits,
  // as nearly all are, is kept in the row as a number instead.
  std::vector<std::string> details;
  TextIds detail_ids;

  static constexpr std::size_t kMaxDetail = 64;
  static constexpr std::uint32_t kDateNumber = 0x80000000U;  // flags a date kept as a number

  template <typename Block>
  [[nodiscard]] std::string_view CodeOf(const Block& block) const {
    return codes[block.cc];
  }
  template <typename Block>
  [[nodiscard]] std::string DateOf(const Block& block) const {
    return DateText(block.date);
  }
  template <typename Block>
  [[nodiscard]] std::string_view StatusOf(const Block& block) const {
    return details[block.status];
  }
  [[nodiscard]] std::string DateText(std::uint32_t date) const;
  std::uint32_t IdOfDetail(std::string_view text) {
    text = text.substr(0, kMaxDetail);
    std::uint32_t& recent = recent_details_[RecentSlotOf(text)];
    return IsTextOf(details, recent, text) ? recent : IdOf(text, detail_ids, details, recent);
  }
  CodeId IdOfCode(std::string_view code) {
    std::uint32_t& recent = recent_codes_[RecentSlotOf(code)];
    return IsTextOf(codes, recent, code) ? recent : IdOf(code, code_ids, codes, recent);
  }

 private:
  // The ids found last, by a cheap hash of their texts: neighbouring lines mostly repeat a few
  // codes and statuses, and a slot checked against the text it names is cheaper than the map.
  // The low five bits of the first and last bytes and the length make the slot: two capital
  // letters, as the codes are, never share one, nor do the few statuses.
  static constexpr std::size_t kRecentSlots = 1024;
  using RecentIds = std::array<std::uint32_t, kRecentSlots>;
  static std::size_t RecentSlotOf(std::string_view text) {
    if (text.empty()) {
      return 0;
    }
    const auto low_bits = [&](std::size_t at) {
      return static_cast<unsigned char>(text[at]) & 31U;
    };
    return ((low_bits(0) << 5 | low_bits(text.size() - 1)) ^ (text.size() << 7)) % kRecentSlots;
  }
  // Byte by byte: the texts are a few bytes long, shorter than a call to memcmp takes.
  static bool IsTextOf(const std::vector<std::string>& texts, std::uint32_t id,
                       std::string_view text) {
    if (id >= texts.size() || texts[id].size() != text.size()) {
      return false;
    }
    const std::string& known = texts[id];
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (known[i] != text[i]) {
        return false;
      }
    }
    return true;
  }
  // The id from the map, or a new one; kept in `recent` either way.
  static std::uint32_t IdOf(std::string_view text, TextIds& ids, std::vector<std::string>& texts,
                            std::uint32_t& recent);

  RecentIds recent_codes_{};
  RecentIds recent_details_{};
};

// Appends the rows of `part` to `table`, translating its codes and texts, and adds
// `line_offset` to their line numbers (for a part read from the middle of a file).
void AppendBlocks(BlockTable& table, const BlockTable& part, std::uint32_t line_offset = 0);

}  // namespace zorvik
