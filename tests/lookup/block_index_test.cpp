#include "lookup/block_index.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

namespace zorvik {
namespace {

AddressBlock Block(std::uint32_t start, std::uint32_t value) {
  AddressBlock block;
  block.start = start;
  block.value = value;
  return block;
}

// The first row, in table order, whose addresses include `address`.
std::optional<std::size_t> FirstHolder(const std::vector<AddressBlock>& rows,
                                       std::uint32_t address) {
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (address >= rows[row].start && address - rows[row].start < rows[row].value) {
      return row;
    }
  }
  return std::nullopt;
}

TEST(BlockIndex, EmptyTableHoldsNothing) {
  const BlockIndex index = BuildBlockIndex({});
  EXPECT_EQ(FindBlock(index, 0), std::nullopt);
  EXPECT_EQ(FindBlock(index, 0xFFFFFFFFU), std::nullopt);
}

TEST(BlockIndex, EdgesOfTheAddressSpace) {
  const std::vector<AddressBlock> rows = {Block(0, 1), Block(0xFFFFFFFFU, 1)};
  const BlockIndex index = BuildBlockIndex(rows);
  EXPECT_EQ(FindBlock(index, 0), 0U);
  EXPECT_EQ(FindBlock(index, 1), std::nullopt);
  EXPECT_EQ(FindBlock(index, 0xFFFFFFFEU), std::nullopt);
  EXPECT_EQ(FindBlock(index, 0xFFFFFFFFU), 1U);
}

TEST(BlockIndex, CountsTheAddressesNoBlockHolds) {
  EXPECT_EQ(UnheldAddressCount(BuildBlockIndex({})), std::uint64_t{1} << 32);
  const std::vector<AddressBlock> rows = {Block(0, 1), Block(10, 20), Block(15, 10),
                                          Block(0xFFFFFF00U, 256)};
  EXPECT_EQ(UnheldAddressCount(BuildBlockIndex(rows)), (std::uint64_t{1} << 32) - 1 - 20 - 256);
}

// Overlapping, nested, touching and sparse blocks, against a plain scan of the rows.
TEST(BlockIndex, AgreesWithAScanOfTheRows) {
  std::mt19937 random(20260213);
  for (int round = 0; round < 20; ++round) {
    // A narrow space makes overlaps common; a few huge blocks cross /16 boundaries.
    const std::uint32_t base = round % 2 == 0 ? 0x0A000000U : 0xFFF00000U;
    std::vector<AddressBlock> rows;
    for (int i = 0; i < 300; ++i) {
      const std::uint32_t start = base + random() % 0x100000U;
      const std::uint32_t limit = i % 50 == 0 ? 0x80000U : 0x400U;
      const std::uint32_t value =
          std::min<std::uint32_t>(1 + random() % limit, 0xFFFFFFFFU - start + 1);
      rows.push_back(Block(start, value));
    }
    const BlockIndex index = BuildBlockIndex(rows);
    for (int probe = 0; probe < 5000; ++probe) {
      const std::uint32_t address = probe % 2 == 0
                                        ? base + random() % 0x100400U
                                        : rows[random() % rows.size()].start - 1 + random() % 3;
      ASSERT_EQ(FindBlock(index, address), FirstHolder(rows, address)) << "address " << address;
    }
  }
}

}  // namespace
}  // namespace zorvik
