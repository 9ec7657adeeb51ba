#include "lookup/ipv6_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "lookup/partition_pieces.hpp"

namespace zorvik {
namespace {

Ipv6Block Prefix(Ipv6Address start, int length) {
  Ipv6Block block;
  block.start = start;
  block.prefix_length = static_cast<std::uint8_t>(length);
  return block;
}

bool Holds(const Ipv6Block& block, Ipv6Address address) {
  return block.start <= address && address <= block.last();
}

// The first row, in table order, whose prefix holds `address`, or kNoRow.
std::uint32_t FirstHolder(const std::vector<Ipv6Block>& rows, Ipv6Address address) {
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (Holds(rows[row], address)) {
      return static_cast<std::uint32_t>(row);
    }
  }
  return Ipv6Index::kNoRow;
}

Ipv6Address Next(Ipv6Address a) {
  return a.low == ~std::uint64_t{0} ? Ipv6Address{a.high + 1, 0} : Ipv6Address{a.high, a.low + 1};
}
Ipv6Address Before(Ipv6Address a) {
  return a.low == 0 ? Ipv6Address{a.high - 1, ~std::uint64_t{0}} : Ipv6Address{a.high, a.low - 1};
}

constexpr Ipv6Address kZero{};
constexpr std::uint32_t kNone = Ipv6Index::kNoRow;

TEST(Ipv6Index, EmptyTableHoldsNothing) {
  const Ipv6Index index = BuildIpv6Index({});
  EXPECT_EQ(OwnerRow(index, kZero), kNone);
  EXPECT_EQ(OwnerRow(index, kLastIpv6Address), kNone);
}

TEST(Ipv6Index, EdgesOfTheAddressSpace) {
  // A /128 at each end and a /0 under them: the lower rows win where they hold.
  const std::vector<Ipv6Block> rows = {Prefix(kZero, 128), Prefix(kLastIpv6Address, 128),
                                       Prefix(kZero, 0)};
  const Ipv6Index index = BuildIpv6Index(rows);
  EXPECT_EQ(OwnerRow(index, kZero), 0U);
  EXPECT_EQ(OwnerRow(index, Next(kZero)), 2U);
  EXPECT_EQ(OwnerRow(index, Ipv6Address{0x2001'0db8'0000'0000U, 1}), 2U);
  EXPECT_EQ(OwnerRow(index, Before(kLastIpv6Address)), 2U);
  EXPECT_EQ(OwnerRow(index, kLastIpv6Address), 1U);

  // A /0 first hides everything after it.
  const std::vector<Ipv6Block> whole = {Prefix(kZero, 0), Prefix(kLastIpv6Address, 128)};
  EXPECT_EQ(OwnerRow(BuildIpv6Index(whole), kLastIpv6Address), 0U);
  EXPECT_EQ(BuildIpv6Index(whole).ranges.size(), 1U);
}

// A random prefix of `length` bits inside `within` (whose first `fixed` bits it keeps).
Ipv6Address RandomStart(std::mt19937_64& random, Ipv6Address within, int fixed, int length) {
  const Ipv6Address keep = HostBitsOf(fixed);
  const Ipv6Address host = HostBitsOf(length);
  const std::uint64_t high = (within.high & ~keep.high) | (random() & keep.high);
  const std::uint64_t low = (within.low & ~keep.low) | (random() & keep.low);
  return {high & ~host.high, low & ~host.low};
}

// Nested, overlapping and crowded prefixes, against a plain scan of the rows: crowds of long
// prefixes inside one /40 need nodes below nodes and parts that search; a crowd in one /56, of
// prefixes on both sides of /64, needs nodes that stop at the address's first word.
TEST(Ipv6Index, AgreesWithAScanOfTheRows) {
  std::mt19937_64 random(20260213);
  const Ipv6Address region{0x2001'0db8'0000'0000U, 0};
  constexpr std::array kFixedBits{24, 40, 56, 100};
  for (int round = 0; round < 16; ++round) {
    const int fixed = kFixedBits[round % kFixedBits.size()];
    std::vector<Ipv6Block> rows;
    const int count = round / kFixedBits.size() % 2 == 0 ? 60 : 1500;
    for (int i = 0; i < count; ++i) {
      // Now and then a short prefix, late in the table, that the earlier rows cut into pieces.
      const int length = i % 97 == 0 && i > count / 2 ? static_cast<int>(random() % 129)
                         : i % 10 == 0
                             ? fixed + static_cast<int>(random() % (129 - fixed))
                             : std::min(128, fixed + 10 + static_cast<int>(random() % 11));
      rows.push_back(Prefix(RandomStart(random, region, std::min(fixed, length), length), length));
    }
    const Ipv6Index index = BuildIpv6Index(rows);
    std::vector<Ipv6Address> probes;
    for (const Ipv6Block& block : rows) {
      probes.insert(probes.end(),
                    {block.start, block.last(), Before(block.start), Next(block.last())});
    }
    for (int i = 0; i < 3000; ++i) {
      probes.push_back(RandomStart(random, region, fixed, 128));
    }
    probes.insert(probes.end(), {kZero, kLastIpv6Address});
    for (const Ipv6Address& address : probes) {
      ASSERT_EQ(OwnerRow(index, address), FirstHolder(rows, address))
          << "round " << round << " address " << std::hex << address.high << ":" << address.low;
    }
    std::vector<BlockIndex::Owner> owners(probes.size());
    FindOwners(index, probes, owners);
    for (std::size_t i = 0; i < probes.size(); ++i) {
      ASSERT_EQ(owners[i].row, FirstHolder(rows, probes[i]));
    }
  }
}

// Tables shaped as the registries' files give them: /32s with /48s inside and a few shorter
// prefixes over them, in a few ascending runs one after another. The table is large enough
// that its arrays span several huge pages, and the runs cross each other's regions, so equal
// starts and nested blocks meet in the merge of the runs.
TEST(Ipv6Index, TablesInSortedRunsAgreeWithAScanOfTheRows) {
  struct Case {
    std::string name;
    int runs;         // the table cut into this many runs, each sorted by start
    bool descending;  // every row a run of its own
  };
  const std::vector<Case> cases = {
      {"one run", 1, false},
      {"five runs, as the files come", 5, false},
      {"two runs", 2, false},
      {"descending", 0, true},
  };
  for (const Case& test : cases) {
    std::mt19937_64 random(31595);
    std::vector<Ipv6Block> rows;
    for (int i = 0; i < 12000; ++i) {
      const Ipv6Address region{0x2000'0000'0000'0000U | (random() % 6) << 48, 0};
      const int length = i % 50 == 0 ? 20 + static_cast<int>(random() % 12) : i % 3 == 0 ? 48 : 32;
      rows.push_back(Prefix(RandomStart(random, region, 16, length), length));
    }
    // A few blocks again, shorter or the same, so that starts repeat across the runs.
    for (int i = 0; i < 300; ++i) {
      Ipv6Block again = rows[random() % rows.size()];
      again.prefix_length = static_cast<std::uint8_t>(
          std::max<int>(again.prefix_length - static_cast<int>(random() % 3), 16));
      const Ipv6Address host = HostBitsOf(again.prefix_length);
      again.start = {again.start.high & ~host.high, again.start.low & ~host.low};
      rows.push_back(again);
    }
    const auto by_start = [](const Ipv6Block& a, const Ipv6Block& b) { return a.start < b.start; };
    if (test.descending) {
      std::sort(rows.begin(), rows.end(), by_start);
      std::reverse(rows.begin(), rows.end());
    } else {
      const std::size_t per_run = (rows.size() + test.runs - 1) / test.runs;
      for (std::size_t first = 0; first < rows.size(); first += per_run) {
        const auto last =
            rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), first + per_run));
        std::stable_sort(rows.begin() + static_cast<std::ptrdiff_t>(first), last, by_start);
      }
    }
    const Ipv6Index index = BuildIpv6Index(rows);
    EXPECT_GT(index.entries.size() * sizeof(std::uint32_t), std::size_t{4} << 20) << test.name;
    std::vector<Ipv6Address> probes = {kZero, kLastIpv6Address};
    for (int i = 0; i < 1500; ++i) {
      const Ipv6Block& block = rows[random() % rows.size()];
      probes.insert(probes.end(),
                    {block.start, block.last(), Before(block.start), Next(block.last())});
    }
    for (const Ipv6Address& address : probes) {
      ASSERT_EQ(OwnerRow(index, address), FirstHolder(rows, address))
          << test.name << " address " << std::hex << address.high << ":" << address.low;
    }
  }
}

// The pieces of a range cover it exactly, side by side with different owners, each owned
// throughout as a scan of the rows says at its ends.
TEST(Ipv6Index, PiecesOfARangeCoverItWithTheirOwners) {
  std::mt19937_64 random(5952);
  const Ipv6Address region{0x2001'0200'0000'0000U, 0};
  std::vector<Ipv6Block> rows;
  for (int i = 0; i < 400; ++i) {
    const int length = 32 + static_cast<int>(random() % 33);
    rows.push_back(Prefix(RandomStart(random, region, 36, length), length));
  }
  const Ipv6Index index = BuildIpv6Index(rows);
  const std::vector<std::pair<Ipv6Address, Ipv6Address>> queries = {
      {kZero, kLastIpv6Address},
      {region, Ipv6Address{region.high | 0x0FFF'FFFFU, ~std::uint64_t{0}}},
      {rows[0].start, rows[0].start},
      {Next(rows[1].start), rows[1].last()},
  };
  for (const auto& [first, last] : queries) {
    const auto pieces = PiecesOf(index, first, last);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front().first, first);
    EXPECT_EQ(pieces.back().last, last);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_LE(pieces[i].first, pieces[i].last);
      EXPECT_EQ(pieces[i].row, FirstHolder(rows, pieces[i].first));
      EXPECT_EQ(pieces[i].row, FirstHolder(rows, pieces[i].last));
      if (i > 0) {
        EXPECT_EQ(pieces[i].first, Next(pieces[i - 1].last));
        EXPECT_NE(pieces[i].row, pieces[i - 1].row);
      }
    }
  }
}

}  // namespace
}  // namespace zorvik
