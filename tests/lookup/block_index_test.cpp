#include "lookup/block_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/text_table.hpp"
#include "lookup/address_database.hpp"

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

// A database over `rows` alone, with code i's text "Ci" and name "Country i" (code 3 has no
// name), so that answers can be checked against a scan of the rows.
AddressDatabase DatabaseOf(const std::vector<AddressBlock>& rows, CodeId codes) {
  AddressDatabase database;
  database.index = BuildBlockIndex(rows);
  database.code_index = BuildCodeIndex(database.index, codes);
  std::vector<std::string> code_texts;
  std::vector<std::string> names;
  for (CodeId code = 0; code < codes; ++code) {
    code_texts.push_back(std::string("C").append(std::to_string(code)));
    names.push_back(code == 3 ? std::string()
                              : std::string("Country ").append(std::to_string(code)));
  }
  database.codes = MakeTextTable(code_texts);
  database.names = MakeTextTable(names);
  PairCodeTexts(database);
  return database;
}

// Every way of asking for `addresses` gives the first holder's row, code and name: FindBlock,
// FindOwner, AnswerAddresses, and LookupAddressValue (code and name) through the code index
// when the database has one.
void ExpectScanAnswers(const AddressDatabase& database, const std::vector<AddressBlock>& rows,
                       const std::vector<std::uint32_t>& addresses, const std::string& what) {
  std::vector<LookupAnswer> answers(addresses.size());
  AnswerAddresses(database, addresses, answers);
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::uint32_t address = addresses[i];
    const std::optional<std::size_t> holder = FirstHolder(rows, address);
    const CodeId code = holder ? rows[*holder].cc : 0;
    const std::string cc = holder ? std::string(database.codes[code]) : std::string();
    const std::string name = holder ? std::string(database.names[code]) : std::string();
    ASSERT_EQ(FindBlock(database.index, address), holder) << what << ", address " << address;
    const BlockIndex::Owner owner = FindOwner(database.index, address);
    ASSERT_EQ(owner.row, holder ? *holder : BlockIndex::kNoRow) << what << ", address " << address;
    ASSERT_EQ(owner.cc, code) << what << ", address " << address;
    ASSERT_EQ(answers[i].row, holder) << what << ", address " << address;
    ASSERT_EQ(answers[i].code, code) << what << ", address " << address;
    ASSERT_EQ(answers[i].cc, cc) << what << ", address " << address;
    ASSERT_EQ(answers[i].name, name) << what << ", address " << address;
    const CodeAnswer answer = LookupAddressValue(database, address);
    ASSERT_EQ(answer.found, holder.has_value()) << what << ", address " << address;
    ASSERT_EQ(answer.code, code) << what << ", address " << address;
    ASSERT_EQ(answer.cc, cc) << what << ", address " << address;
    ASSERT_EQ(answer.name, name) << what << ", address " << address;
  }
}

TEST(BlockIndex, EmptyTableHoldsNothing) {
  const BlockIndex index = BuildBlockIndex({});
  EXPECT_EQ(FindBlock(index, 0), std::nullopt);
  EXPECT_EQ(FindBlock(index, 0xFFFFFFFFU), std::nullopt);
  const std::vector<std::uint32_t> addresses{0, 0x0A000001U, 0xFFFFFFFFU};
  std::vector<BlockIndex::Owner> owners(addresses.size(), {0, 7});
  FindOwners(index, addresses, owners);
  for (const BlockIndex::Owner& owner : owners) {
    EXPECT_EQ(owner.row, BlockIndex::kNoRow);
    EXPECT_EQ(owner.cc, 0);
  }
}

TEST(BlockIndex, EdgesOfTheAddressSpace) {
  const std::vector<AddressBlock> rows = {Block(0, 1), Block(0xFFFFFFFFU, 1)};
  const BlockIndex index = BuildBlockIndex(rows);
  EXPECT_EQ(FindBlock(index, 0), 0U);
  EXPECT_EQ(FindBlock(index, 1), std::nullopt);
  EXPECT_EQ(FindBlock(index, 0xFFFFFFFEU), std::nullopt);
  EXPECT_EQ(FindBlock(index, 0xFFFFFFFFU), 1U);
}

TEST(BlockIndex, CodesAtTheEdgesOfTheAddressSpace) {
  std::vector<AddressBlock> rows = {Block(0, 1), Block(0xFFFFFFFFU, 1), Block(0, 0x100000U)};
  rows[0].cc = 1;
  rows[1].cc = 2;
  const AddressDatabase database = DatabaseOf(rows, 3);
  ASSERT_FALSE(database.code_index.prefixes.empty());
  ExpectScanAnswers(database, rows, {0, 1, 0xFFFFF, 0x100000, 0xFFFFFFFEU, 0xFFFFFFFFU}, "edges");
}

// A part that several ranges start in is left to the block index, and a table whose codes do not
// fit the code index's 16-bit entries leaves it empty: the answers then come from the rows.
TEST(BlockIndex, CodesTheCodeIndexLeavesToTheRows) {
  std::vector<AddressBlock> many_codes = {Block(0x0A000000U, 256), Block(0x0A000100U, 256)};
  many_codes[0].cc = CodeIndex::kNoCode - 1;
  many_codes[1].cc = CodeIndex::kNoCode;
  // A start at an odd address and one just above it in each of 2,000 prefixes: parts to ask.
  std::vector<AddressBlock> parts_to_ask;
  for (std::uint32_t prefix = 0; prefix < 2000; ++prefix) {
    parts_to_ask.push_back(Block(prefix << 16 | 1, 1));
    parts_to_ask.push_back(Block(prefix << 16 | 2, 0xFFFE));
    parts_to_ask[2 * prefix].cc = 1;
    parts_to_ask[2 * prefix + 1].cc = 2;
  }
  const struct {
    const char* what;
    const std::vector<AddressBlock>& rows;
    CodeId codes;
    bool built;
  } cases[] = {
      {"more codes than 16 bits hold besides the marks", many_codes, CodeIndex::kNoCode + 1, false},
      {"parts that several ranges start in", parts_to_ask, 3, true},
  };
  for (const auto& c : cases) {
    const AddressDatabase database = DatabaseOf(c.rows, c.codes);
    EXPECT_EQ(database.code_index.prefixes.empty(), !c.built) << c.what;
    std::vector<std::uint32_t> addresses{0, 0xFFFFFFFFU};
    for (std::size_t row = 0; row < c.rows.size(); row += 7) {
      const std::uint32_t start = c.rows[row].start;
      addresses.insert(addresses.end(), {start - 1, start, start + 1, start + 2});
    }
    ExpectScanAnswers(database, c.rows, addresses, c.what);
  }
}

TEST(BlockIndex, CountsTheAddressesNoBlockHolds) {
  EXPECT_EQ(UnheldAddressCount(BuildBlockIndex({})), std::uint64_t{1} << 32);
  const std::vector<AddressBlock> rows = {Block(0, 1), Block(10, 20), Block(15, 10),
                                          Block(0xFFFFFF00U, 256)};
  EXPECT_EQ(UnheldAddressCount(BuildBlockIndex(rows)), (std::uint64_t{1} << 32) - 1 - 20 - 256);
}

// Overlapping, nested, touching and sparse blocks, against a plain scan of the rows.
TEST(BlockIndex, AgreesWithAScanOfTheRows) {
  constexpr CodeId kCodes = 7;
  std::mt19937 random(20260213);
  std::mt19937 random_code(7);  // apart, so that the tables are those drawn without codes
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
      rows.back().cc = random_code() % kCodes;
    }
    // Half the tables come in a few ascending runs that overlap each other, as a table of the
    // registries' files does.
    if (round % 4 >= 2) {
      for (std::size_t run = 0; run < 3; ++run) {
        std::stable_sort(
            rows.begin() + static_cast<std::ptrdiff_t>(run * 100),
            rows.begin() + static_cast<std::ptrdiff_t>(run * 100 + 100),
            [](const AddressBlock& a, const AddressBlock& b) { return a.start < b.start; });
      }
    }
    const AddressDatabase database = DatabaseOf(rows, kCodes);
    ASSERT_FALSE(database.code_index.prefixes.empty());
    std::vector<std::uint32_t> addresses;
    for (int probe = 0; probe < 5000; ++probe) {
      addresses.push_back(probe % 2 == 0 ? base + random() % 0x100400U
                                         : rows[random() % rows.size()].start - 1 + random() % 3);
    }
    ASSERT_NO_FATAL_FAILURE(
        ExpectScanAnswers(database, rows, addresses, "round " + std::to_string(round)));
  }
}

// Tables of many overlapping copies of one table, each copy's starts shifted: every address is
// held by several rows, the first copy's blocks lie end to end over the others' (so that blocks
// of later copies end buried under lower rows), and the copies make many ascending runs.
TEST(BlockIndex, AgreesWithAScanOfOverlappingCopies) {
  struct Case {
    const char* what;
    std::uint32_t base;
    int copies;
    std::uint32_t shift;
    bool reversed;  // the table in descending order: one run per row
  };
  const Case cases[] = {
      {"8 copies shifted by less than most blocks", 0x0A000000U, 8, 37, false},
      {"8 copies shifted by more than most blocks", 0x0A000000U, 8, 1021, false},
      {"24 copies, a hundred runs", 0x0A000000U, 24, 11, false},
      {"8 copies clipped at the end of the address space", 0xFFFE0000U, 8, 37, false},
      {"8 copies in descending order", 0x0A000000U, 8, 37, true},
  };
  constexpr CodeId kCodes = 5;
  std::mt19937 random(20261219);
  std::mt19937 random_code(5);
  for (const Case& c : cases) {
    // End to end with a few gaps; every 50th block is larger and holds the few after it.
    std::vector<AddressBlock> original;
    std::uint64_t next = c.base;
    for (int i = 0; i < 240 && next < std::uint64_t{1} << 32; ++i) {
      if (random() % 10 == 0) {
        next += 1 + random() % 0x100U;
      }
      const bool large = i % 50 == 7;
      const std::uint64_t size = large ? 0x800U + random() % 0x800U : 1 + random() % 0x200U;
      const std::uint64_t end = std::min(next + size, std::uint64_t{1} << 32);
      if (next < end) {
        original.push_back(
            Block(static_cast<std::uint32_t>(next), static_cast<std::uint32_t>(end - next)));
      }
      next += large ? 0x100U : size;
    }
    // Four ascending runs that take turns, as the registries' files do.
    std::vector<AddressBlock> runs;
    for (std::size_t run = 0; run < 4; ++run) {
      for (std::size_t row = run; row < original.size(); row += 4) {
        runs.push_back(original[row]);
      }
    }
    std::vector<AddressBlock> rows;
    for (int copy = 0; copy < c.copies; ++copy) {
      for (AddressBlock block : runs) {
        block.start = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            block.start + std::uint64_t{c.shift} * copy, (std::uint64_t{1} << 32) - block.value));
        rows.push_back(block);
      }
    }
    if (c.reversed) {
      std::stable_sort(rows.begin(), rows.end(), [](const AddressBlock& a, const AddressBlock& b) {
        return a.start > b.start;
      });
    }
    for (AddressBlock& block : rows) {
      block.cc = random_code() % kCodes;
    }
    const AddressDatabase database = DatabaseOf(rows, kCodes);
    ASSERT_FALSE(database.code_index.prefixes.empty());
    std::vector<std::uint32_t> addresses;
    for (const AddressBlock& block : rows) {
      const std::uint32_t last = block.start + (block.value - 1);
      addresses.insert(addresses.end(), {block.start - 1, block.start, last, last + 1});
    }
    const std::uint64_t span = next - c.base + std::uint64_t{c.shift} * c.copies;
    for (int probe = 0; probe < 4000; ++probe) {
      addresses.push_back(static_cast<std::uint32_t>(c.base + random() % span));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectScanAnswers(database, rows, addresses, c.what));
  }
}

// Prefixes whose ranges start at every kind of alignment, down to single addresses, so that
// some parts of a prefix hold many range starts and must be searched; every address of each
// prefix is checked against the lowest row painted over it.
TEST(BlockIndex, FindsEveryAddressOfDenselyCutPrefixes) {
  struct Case {
    const char* what;
    std::uint32_t prefix;
    int blocks;
    std::uint32_t spread;  // starts fall in the prefix's first `spread` addresses
    std::uint32_t largest;
  };
  const Case cases[] = {
      {"a few blocks at odd addresses", 0x0A000000U, 5, 0x10000U, 300},
      {"a dense cluster in an otherwise empty prefix", 0x0A010000U, 40, 64, 1},
      {"thousands of one-address blocks", 0x0B000000U, 4000, 0x10000U, 1},
      {"small overlapping blocks", 0x0C000000U, 2000, 0x10000U, 40},
      {"a mix reaching into the next prefix", 0xFFFE0000U, 300, 0x10000U, 0x3000},
  };
  std::mt19937 random(20261218);
  for (const Case& c : cases) {
    std::vector<AddressBlock> rows;
    for (int i = 0; i < c.blocks; ++i) {
      const std::uint32_t start = c.prefix + random() % c.spread;
      const std::uint32_t value =
          std::min<std::uint32_t>(1 + random() % c.largest, 0xFFFFFFFFU - start + 1);
      rows.push_back(Block(start, value));
      rows.back().cc = random() % 3;
    }
    std::vector<std::optional<std::size_t>> owner(0x10000);
    for (std::size_t row = rows.size(); row-- > 0;) {
      for (std::uint64_t address = rows[row].start;
           address < std::uint64_t{rows[row].start} + rows[row].value &&
           address < std::uint64_t{c.prefix} + 0x10000U;
           ++address) {
        owner[address - c.prefix] = row;
      }
    }
    const BlockIndex index = BuildBlockIndex(rows);
    const CodeIndex codes = BuildCodeIndex(index, 3);
    ASSERT_FALSE(codes.prefixes.empty());
    // Built in its two steps, with the code index from the ranges alone as the load builds it,
    // the index is the same.
    const BlockIndex in_steps =
        BlockIndexOver(SharedArray(BlockRangesOf(rows)), SharedArray(CodesOfRows(rows)));
    const CodeIndex codes_of_ranges = BuildCodeIndex(in_steps.ranges.span(), rows, 3);
    const auto same = [](const auto& a, const auto& b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return std::memcmp(&x, &y, sizeof x) == 0;
      });
    };
    EXPECT_TRUE(same(in_steps.ranges, index.ranges) && same(in_steps.prefixes, index.prefixes) &&
                same(in_steps.part_owners, index.part_owners) &&
                same(in_steps.code_of_row, index.code_of_row))
        << c.what;
    EXPECT_TRUE(same(codes_of_ranges.prefixes, codes.prefixes) &&
                same(codes_of_ranges.parts, codes.parts))
        << c.what;
    for (std::uint32_t offset = 0; offset < 0x10000U; ++offset) {
      ASSERT_EQ(FindBlock(index, c.prefix + offset), owner[offset])
          << c.what << ", address " << c.prefix + offset;
      ASSERT_EQ(CodeOfAddress(codes, index, c.prefix + offset),
                owner[offset] ? rows[*owner[offset]].cc : CodeIndex::kNoCode)
          << c.what << ", address " << c.prefix + offset;
    }
  }
}

// The sweep that takes runs of blocks meeting no other in a plain loop finds the ranges that
// taking every block one by one finds: over tables of disjoint runs, runs that meet at their
// ends or overlap a little or wholly, blocks nested in others, blocks that end where another
// starts or one address before, the edges of the address space.
TEST(BlockIndex, TheSweepsRunsOfLoneBlocksAreThoseOfOneByOne) {
  struct Case {
    const char* what;
    int runs;
    int blocks;            // per run
    std::uint32_t spread;  // a run's blocks start in this many addresses from its base
    std::uint32_t largest;
    std::uint32_t bases;  // the runs' bases are this far apart
  };
  const Case cases[] = {
      {"disjoint runs, as the registries' files", 5, 300, 0x100000U, 0x400U, 0x1000000U},
      {"runs side by side in one space", 4, 300, 0x100000U, 0x800U, 0},
      {"runs that meet at their ends", 3, 200, 0x80000U, 0x1000U, 0x70000U},
      {"a run of large blocks over many small ones", 2, 400, 0x100000U, 0x40000U, 0},
      {"one run", 1, 500, 0x100000U, 0x100U, 0},
      {"runs up to the end of the address space", 3, 200, 0x80000U, 0x3000U, 0xFFF00000U / 3},
  };
  std::mt19937 random(20261219);
  for (const Case& c : cases) {
    for (int round = 0; round < 8; ++round) {
      std::vector<AddressBlock> rows;
      for (int run = 0; run < c.runs; ++run) {
        const std::uint32_t base = 0x0A000000U + static_cast<std::uint32_t>(run) * c.bases;
        std::vector<AddressBlock> blocks;
        for (int i = 0; i < c.blocks; ++i) {
          const std::uint32_t start = base + random() % c.spread;
          // Some blocks end exactly where a later one starts, some one address short of it.
          const std::uint32_t size = i % 7 == 0 ? 1 : 1 + random() % c.largest;
          blocks.push_back(Block(start, std::min<std::uint32_t>(size, 0xFFFFFFFFU - start + 1)));
        }
        std::sort(blocks.begin(), blocks.end(),
                  [](const AddressBlock& a, const AddressBlock& b) { return a.start < b.start; });
        if (round % 2 == 0) {
          // End to end from the first start, with a gap now and then: one long run of the
          // table, as a registry's file is.
          std::uint64_t next = blocks.front().start;
          for (AddressBlock& block : blocks) {
            next += random() % 4 == 0 ? random() % 0x100U : 0;
            const std::uint64_t room = (std::uint64_t{1} << 32) - next;
            block.start = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, 0xFFFFFFFFU));
            block.value = static_cast<std::uint32_t>(std::min<std::uint64_t>(block.value, room));
            next = std::min<std::uint64_t>(next + block.value, 0xFFFFFFFFU);
          }
        }
        rows.insert(rows.end(), blocks.begin(), blocks.end());
      }
      if (round == 7) {
        rows.push_back(Block(0, 1));
        rows.push_back(Block(0xFFFFFFFFU, 1));
      }
      // Now and then a block that ends where one of the table starts, or just before it, in a
      // run of their own before the table or after it.
      std::vector<AddressBlock> touching;
      for (const AddressBlock& block : rows) {
        const std::uint32_t length = 1 + random() % 0x40U;
        if (block.start > length && random() % 16 == 0) {
          const std::uint32_t last = block.start - random() % 2;
          touching.push_back(Block(last - length, length + 1));
        }
      }
      rows.insert(round % 4 < 2 ? rows.begin() : rows.end(), touching.begin(), touching.end());
      const auto alone = BlockRangesOf(rows);
      const auto one_by_one = BlockRangesOneByOne(rows);
      ASSERT_EQ(alone.size(), one_by_one.size()) << c.what << ", round " << round;
      for (std::size_t i = 0; i < alone.size(); ++i) {
        ASSERT_EQ(alone[i].start, one_by_one[i].start) << c.what << ", round " << round;
        ASSERT_EQ(alone[i].row, one_by_one[i].row) << c.what << ", round " << round;
      }
    }
  }
}

// The ranges of tables of many runs over each other, against the owners painted address by
// address: copies shifted, nested inside each other and at equal starts, in numbers of runs
// around the powers of two, in ascending and descending order, at both ends of the space.
TEST(BlockIndex, TheSweepsRangesOverManyRunsAreThoseOfThePaintedOwners) {
  struct Case {
    const char* what;
    std::uint32_t base;
    int copies;
    int runs;              // per copy: its blocks dealt out in turn
    std::uint32_t shift;   // copy k's starts move up by k times this
    std::uint32_t shrink;  // and its blocks lose k times this at each end
    bool reversed;         // the table in descending order: one run per row
  };
  constexpr std::uint32_t kSpan = 0x8000U;
  const Case cases[] = {
      {"one copy, one run", 0x0A000000U, 1, 1, 0, 0, false},
      {"two runs", 0x0A000000U, 1, 2, 0, 0, false},
      {"three runs", 0x0A000000U, 3, 1, 5, 0, false},
      {"8 copies of 4 runs, shifted", 0x0A000000U, 8, 4, 37, 0, false},
      {"copies at equal starts", 0x0A000000U, 5, 3, 0, 0, false},
      {"nested copies", 0x0A000000U, 6, 2, 0, 3, false},
      {"nested and shifted copies", 0x0A000000U, 11, 3, 2, 1, false},
      {"33 runs", 0x0A000000U, 11, 3, 13, 0, false},
      {"65 runs", 0x0A000000U, 13, 5, 7, 0, false},
      {"copies in descending order", 0x0A000000U, 4, 2, 37, 0, true},
      {"copies from address 0", 0, 9, 2, 1, 0, false},
      {"copies up to the end of the space", 0xFFFFFFFFU - kSpan + 1, 9, 4, 29, 1, false},
  };
  std::mt19937 random(20261219);
  for (const Case& c : cases) {
    for (int round = 0; round < 4; ++round) {
      // End to end with gaps now and then; some blocks hold the few after them.
      std::vector<AddressBlock> original;
      std::uint32_t next = c.base;
      const std::uint32_t top = c.base + (kSpan - 1);
      while (original.size() < 200 && next < top - 0x400U) {
        if (random() % 8 == 0) {
          next += 1 + random() % 0x40U;
        }
        const bool large = random() % 30 == 0;
        const std::uint32_t size = large ? 0x200U + random() % 0x200U : 1 + random() % 0x80U;
        original.push_back(Block(next, size));
        next += large ? size / 4 : size;
      }
      std::vector<AddressBlock> dealt;
      for (int run = 0; run < c.runs; ++run) {
        for (std::size_t row = static_cast<std::size_t>(run); row < original.size();
             row += static_cast<std::size_t>(c.runs)) {
          dealt.push_back(original[row]);
        }
      }
      std::vector<AddressBlock> rows;
      for (int copy = 0; copy < c.copies; ++copy) {
        const auto k = static_cast<std::uint32_t>(copy);
        for (AddressBlock block : dealt) {
          if (block.value <= 2 * k * c.shrink) {
            continue;
          }
          block.start = std::min(block.start + k * c.shrink + k * c.shift,
                                 top - (block.value - 2 * k * c.shrink) + 1);
          block.value -= 2 * k * c.shrink;
          rows.push_back(block);
        }
      }
      if (c.reversed) {
        std::stable_sort(
            rows.begin(), rows.end(),
            [](const AddressBlock& a, const AddressBlock& b) { return a.start > b.start; });
      }
      std::vector<std::uint32_t> painted(kSpan, BlockIndex::kNoRow);
      for (std::size_t row = rows.size(); row-- > 0;) {
        const std::uint32_t first = rows[row].start - c.base;
        std::fill_n(painted.begin() + first, rows[row].value, static_cast<std::uint32_t>(row));
      }
      std::vector<BlockIndex::Range> expected;
      const auto append = [&expected](std::uint32_t start, std::uint32_t row) {
        if (expected.empty() || expected.back().row != row) {
          expected.push_back({start, row});
        }
      };
      if (c.base != 0) {
        append(0, BlockIndex::kNoRow);
      }
      for (std::uint32_t offset = 0; offset < kSpan; ++offset) {
        append(c.base + offset, painted[offset]);
      }
      if (top != 0xFFFFFFFFU) {
        append(top + 1, BlockIndex::kNoRow);
      }
      const std::string what = std::string(c.what) + ", round " + std::to_string(round);
      for (const FreshVector<BlockIndex::Range>& ranges :
           {BlockRangesOf(rows), BlockRangesOneByOne(rows)}) {
        ASSERT_EQ(ranges.size(), expected.size()) << what;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
          ASSERT_EQ(ranges[i].start, expected[i].start) << what << ", range " << i;
          ASSERT_EQ(ranges[i].row, expected[i].row) << what << ", range " << i;
        }
      }
    }
  }
}

// The prefix tables and the code index built from the ranges as they come, in steps that end
// anywhere (inside a prefix, at its edge, twice at one place), are those built from all the
// ranges at once, to the byte, also when their room must grow or the codes do not fit.
TEST(BlockIndex, TablesBuiltAsTheRangesComeAreTheSame) {
  struct Case {
    const char* what;
    std::uint32_t base;
    std::uint32_t spread;  // starts fall in the `spread` addresses from `base`
    int blocks;
    std::uint32_t largest;
    CodeId codes;
    bool on_edges;  // every other block starts on a prefix's first address
  };
  const Case cases[] = {
      {"overlapping blocks over a few prefixes", 0x0A000000U, 0x100000U, 400, 0x400U, 7, false},
      {"single addresses packed into two prefixes", 0x0B000000U, 0x20000U, 3000, 2, 3, false},
      {"large blocks over many prefixes", 0x10000000U, 0x20000000U, 200, 0x4000000U, 5, false},
      {"blocks on the prefixes' edges among small ones", 0x0C000000U, 0x400000U, 300, 0x30U, 5,
       true},
      {"blocks up to the end of the address space", 0xFFFC0000U, 0x40000U, 300, 0x3000U, 4, false},
      {"codes that do not fit the code index", 0x0A000000U, 0x100000U, 200, 0x400U,
       CodeIndex::kNoCode + 1, false},
  };
  const auto same = [](const auto& a, const auto& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
      return std::memcmp(&x, &y, sizeof x) == 0;
    });
  };
  std::mt19937 random(20261219);
  for (const Case& c : cases) {
    std::vector<AddressBlock> rows;
    for (int i = 0; i < c.blocks; ++i) {
      const bool on_edge = c.on_edges && i % 2 == 0;
      const std::uint32_t start = (c.base + random() % c.spread) & (on_edge ? 0xFFFF0000U : ~0U);
      const std::uint32_t value = std::min<std::uint32_t>(
          on_edge ? 0x100U << random() % 9 : 1 + random() % c.largest, 0xFFFFFFFFU - start + 1);
      rows.push_back(Block(start, value));
      rows.back().cc = static_cast<CodeId>(random() % c.codes);
    }
    const SharedArray<BlockIndex::Range> ranges(BlockRangesOf(rows));
    const SharedArray<CodeId> code_of_row(CodesOfRows(rows));
    const BlockIndex whole = BlockIndexOver(ranges, code_of_row);
    const CodeIndex whole_codes = BuildCodeIndex(ranges.span(), rows, c.codes);
    // The layout the kept index holds: a prefix is cut when a range starts inside it, past its
    // first address, as finely as the coarsest such start needs within 16 parts per start (and
    // one), its parts after those of the prefixes before it.
    std::vector<std::uint32_t> starts(0x10000);
    std::vector<int> aligned(0x10000, 16);
    for (const BlockIndex::Range& range : ranges) {
      if ((range.start & 0xFFFFU) != 0) {
        ++starts[range.start >> 16];
        aligned[range.start >> 16] =
            std::min(aligned[range.start >> 16], std::countr_zero(range.start));
      }
    }
    std::uint32_t first_part = 0;
    for (std::size_t prefix = 0; prefix < 0x10000; ++prefix) {
      const std::uint32_t parts =
          starts[prefix] == 0
              ? 0
              : std::min(0x10000U >> aligned[prefix], std::bit_floor(16 * (starts[prefix] + 1)));
      ASSERT_EQ(whole.prefixes[prefix].parts, parts) << c.what << ", prefix " << prefix;
      if (parts != 0) {
        ASSERT_EQ(whole.prefixes[prefix].row_or_first_part, first_part) << c.what;
        first_part += parts;
      }
    }
    ASSERT_EQ(whole.part_owners.size(), first_part) << c.what;
    for (int schedule = 0; schedule < 12; ++schedule) {
      // The steps' ends, ascending, some of them repeated; room for few parts or many.
      std::vector<std::size_t> ends;
      const int steps = 1 + schedule * 3;
      for (int step = 0; step < steps; ++step) {
        ends.push_back(random() % (ranges.size() + 1));
      }
      std::sort(ends.begin(), ends.end());
      const std::size_t room = schedule % 3 == 0 ? 0 : ranges.size();
      BlockPrefixes prefixes(room);
      CodeIndexBuilder codes(rows, c.codes, room);
      for (const std::size_t end : ends) {
        prefixes.Take(ranges.span().first(end), false);
        codes.Take(ranges.span().first(end), false);
      }
      prefixes.Take(ranges.span(), true);
      codes.Take(ranges.span(), true);
      const BlockIndex in_steps = std::move(prefixes).Finish(ranges, code_of_row);
      const CodeIndex codes_in_steps = std::move(codes).Finish();
      const std::string what = std::string(c.what) + ", schedule " + std::to_string(schedule);
      EXPECT_TRUE(same(in_steps.prefixes, whole.prefixes)) << what;
      EXPECT_TRUE(same(in_steps.part_owners, whole.part_owners)) << what;
      EXPECT_EQ(codes_in_steps.prefixes.empty(), c.codes > CodeIndex::kNoCode) << what;
      EXPECT_TRUE(same(codes_in_steps.prefixes, whole_codes.prefixes)) << what;
      EXPECT_TRUE(same(codes_in_steps.parts, whole_codes.parts)) << what;
    }
  }
}

// The sweep makes every range known to its feed, in steps, the last marked so.
TEST(BlockIndex, TheSweepFeedsItsRanges) {
  std::vector<AddressBlock> rows;
  for (std::uint32_t i = 0; i < 20000; ++i) {
    rows.push_back(Block(i * 0x100U + i % 7, 0x80U + i % 0x80U));
  }
  ItemFeed<BlockIndex::Range> feed;
  const auto ranges = BlockRangesOf(rows, &feed);
  const auto known = feed.WaitBeyond(ranges.size());
  EXPECT_TRUE(known.last);
  EXPECT_EQ(known.items.data(), ranges.data());
  EXPECT_EQ(known.items.size(), ranges.size());
  EXPECT_EQ(ranges.size(), BlockRangesOf(rows).size());
}

}  // namespace
}  // namespace zorvik
