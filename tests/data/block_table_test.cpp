/*
 * Checks how registry statistics text becomes rows of a BlockTable. LoadApnic writes the bytes to
 * a file, runs the loader on it and hands back table and report together, so a test can tell three
 * outcomes apart: a line kept as a row, a line dropped without a trace, and a line skipped with a
 * reason. The last two tests leave the loader out and call IdOfCode and IdOfDetail directly,
 * checking the ids under which the table stores its texts.
 */
#include "data/block_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/dotted_address.hpp"
#include "data/registry_file.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::TestFolder;

// Positions in the registry order afrinic, apnic, arin, lacnic, ripencc. The loader takes such a
// position as its registry argument and stores it in each row.
constexpr std::size_t kApnic = 1;
constexpr std::size_t kArin = 2;

struct Loaded {
  BlockTable table;
  FileReport report;
};

// The folder lives only for this call, so tests look at nothing but what the table and the report
// hold. ASSERT macros work only in functions returning void, hence EXPECT_TRUE, which does not
// stop value() from being called after a failed load.
Loaded LoadApnic(std::string_view bytes, std::size_t registry = kApnic) {
  const TestFolder folder;
  Loaded loaded;
  auto report = LoadRegistryFile(folder.Write("registry.vorn", bytes), registry, loaded.table);
  EXPECT_TRUE(report.has_value());
  loaded.report = std::move(report).value();
  return loaded;
}

TEST(RegistryFile, RecordLineBecomesARow) {
  const auto loaded = LoadApnic("apnic|JP|ipv4|125.58.0.0|256|20050101|allocated\n");
  ASSERT_EQ(loaded.table.rows.size(), 1U);
  const AddressBlock& row = loaded.table.rows[0];
  EXPECT_EQ(loaded.table.CodeOf(row), "JP");
  EXPECT_EQ(FormatDottedAddress(row.start), "125.58.0.0");
  EXPECT_EQ(row.value, 256U);
  // Line numbers count from 1.
  EXPECT_EQ(row.line, 1U);
  EXPECT_EQ(row.registry, kApnic);
  EXPECT_EQ(loaded.table.DateOf(row), "20050101");
  EXPECT_EQ(loaded.table.StatusOf(row), "allocated");
  EXPECT_EQ(loaded.report.first_line, "apnic|JP|ipv4|125.58.0.0|256|20050101|allocated");
}

TEST(RegistryFile, DateAndStatusAreKeptCutToTheirLimit) {
  const std::string long_status(200, 's');
  // The first record ends after its fifth field and the second has an empty sixth field; both must
  // give the empty date. The cut of the status is exercised only while kMaxDetail is below 200.
  const auto loaded =
      LoadApnic("apnic|JP|ipv4|1.0.0.0|256\napnic|JP|ipv4|1.0.1.0|256||" + long_status + "\n");
  ASSERT_EQ(loaded.table.rows.size(), 2U);
  EXPECT_EQ(loaded.table.DateOf(loaded.table.rows[0]), "");
  EXPECT_EQ(loaded.table.StatusOf(loaded.table.rows[0]), "");
  EXPECT_EQ(loaded.table.DateOf(loaded.table.rows[1]), "");
  EXPECT_EQ(loaded.table.StatusOf(loaded.table.rows[1]),
            long_status.substr(0, BlockTable::kMaxDetail));
}

TEST(RegistryFile, OnlyThisRegistrysIpv4RecordsAreKept) {
  const auto loaded = LoadApnic(
      "2|apnic|20260213|1|19830613|20260212|+1000\n"
      "# a comment line\n"
      "apnic|*|ipv4|*|53993|summary\n"
      "\n"
      "apnic|JP|ipv6|2001:200::|35|19990813|allocated\n"
      "apnic|JP|asn|173|1|20020801|allocated\n"
      "arin|US|ipv4|8.0.0.0|256|19921201|allocated\n"
      "APNIC|JP|ipv4|1.0.0.0|256|20110101|allocated\n"
      "apnic|JP|IPv4|1.0.0.0|256|20110101|allocated\n"
      "apnic\n"
      "apnic|*\n"
      "apnic||ipv4|1.0.1.0|256|20110101|allocated\n"   // empty code: kept
      "apnic|AU|ipv4|1.1.1.0|256|20110811|whatever\n"  // status is not read
      "apnic|CN|ipv4|1.0.2.0|512\n");                  // five fields are enough
  ASSERT_EQ(loaded.table.rows.size(), 3U);
  EXPECT_EQ(loaded.table.CodeOf(loaded.table.rows[0]), "");
  EXPECT_EQ(loaded.table.CodeOf(loaded.table.rows[1]), "AU");
  EXPECT_EQ(loaded.table.rows[2].line, 14U);
  EXPECT_EQ(loaded.report.lines, 14U);
  EXPECT_EQ(loaded.report.rows, 3U);
  // Dropping is not skipping: a skip is reported only for a line that passed the filter and then
  // could not be made into a block.
  EXPECT_EQ(loaded.report.skipped_count, 0U);
}

TEST(RegistryFile, ApnicLineInTheArinFileIsDropped) {
  // The apnic record is well formed and is dropped only because its first field does not match the
  // registry passed in, which is arin here.
  EXPECT_TRUE(
      LoadApnic("arin|*|ipv4|*|0|summary\napnic|JP|ipv4|1.0.0.0|256|20110101|allocated\n", kArin)
          .table.rows.empty());
}

TEST(RegistryFile, AcceptedLinesThatCannotBeBlocksAreSkippedWithTheirReason) {
  const struct {
    std::string_view line;
    std::string_view reason;
  } cases[] = {
      {"apnic|JP|ipv4|1.0.0.0", "fewer than five fields"},
      {"apnic|JP|ipv4|1.0.0.0|", "value is not decimal digits"},
      {"apnic|JP|ipv4|1.0.0.0|+256", "value is not decimal digits"},
      {"apnic|JP|ipv4|1.0.0.0| 256", "value is not decimal digits"},
      {"apnic|JP|ipv4|1.0.0.0|2.5", "value is not decimal digits"},
      {"apnic|JP|ipv4|1.0.0.0|1,024", "value is not decimal digits"},
      {"apnic|JP|ipv4|1.0.0.0|0", "value is 0"},
      {"apnic|JP|ipv4|1.0.0.0|2147483648", "value is above 2147483647"},
      {"apnic|JP|ipv4|1.0.0.0|99999999999999999999999", "value is above 2147483647"},
      {"apnic|JP|ipv4|1.0.0|256", "start is not an address: fewer than four parts"},
      {"apnic|JP|ipv4|1.0.0.256|256", "start is not an address: part 4 is above 255"},
      {"apnic|JP|ipv4|1.-1.0.0|256", "start is not an address: part 2 starts with +, - or &"},
      {"apnic|JP|ipv4|255.255.255.0|257", "block runs past 255.255.255.255"},
  };
  // All cases go into one file, so case i stands on line i + 1. The CR LF ends matter as well: a
  // CR left on the line would turn the value 0 into one that is not decimal digits.
  std::string file;
  for (const auto& c : cases) {
    file += std::string(c.line) + "\r\n";
  }
  const auto loaded = LoadApnic(file);
  EXPECT_TRUE(loaded.table.rows.empty());
  // Must stop the test on a mismatch, since the loop below indexes skipped. It can hold only while
  // kKeptSkips is at least 13, the number of cases.
  ASSERT_EQ(loaded.report.skipped.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(loaded.report.skipped[i].line, i + 1) << cases[i].line;
    EXPECT_EQ(loaded.report.skipped[i].reason, cases[i].reason) << cases[i].line;
  }
}

TEST(RegistryFile, BlocksUpToTheEdgesOfTheAddressSpaceAreKept) {
  const auto loaded = LoadApnic(
      "apnic|ZZ|ipv4|0.0.0.0|2147483647\n"
      "apnic|ZZ|ipv4|255.255.255.0|256\n"
      "apnic|ZZ|ipv4|255.255.255.255|1\n");
  EXPECT_EQ(loaded.table.rows.size(), 3U);
  EXPECT_EQ(loaded.report.skipped_count, 0U);
}

TEST(RegistryFile, ReportKeepsTheFirstSkipsAndCountsThemAll) {
  std::string file;
  for (int i = 0; i < 1000; ++i) {
    file += "apnic|JP|ipv4|1.0.0.0|0\n";
  }
  const auto loaded = LoadApnic(file);
  EXPECT_EQ(loaded.report.skipped_count, 1000U);
  // The count goes on after the list is full. The list reaches exactly kKeptSkips because 1000
  // failing lines are more than it keeps.
  EXPECT_EQ(loaded.report.skipped.size(), FileReport::kKeptSkips);
}

// Texts repeated, interleaved and new, as neighbouring lines give them: each text keeps one
// id, and an id always gives back its own text, whatever the last one looked up was.
TEST(BlockTable, EachTextHasOneIdWhateverTheOrderOfLookups) {
  // Near misses stand next to each other on purpose: jp differs from JP in case only, J is a
  // prefix of it and JPN an extension.
  const std::vector<std::string> texts = {
      "JP",  "JP", "US", "JP", "",   "US",        "",          "jp",       "JP",        "J",
      "JPN", "US", "US", "",   "JP", "allocated", "allocated", "assigned", "allocated", "JP"};
  BlockTable table;
  std::vector<CodeId> code_ids;
  std::vector<std::uint32_t> detail_ids;
  for (const std::string& text : texts) {
    code_ids.push_back(table.IdOfCode(text));
    detail_ids.push_back(table.IdOfDetail(text));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(table.codes[code_ids[i]], texts[i]);
    EXPECT_EQ(table.details[detail_ids[i]], texts[i]);
    // Comparing every pair checks both directions: equal texts share an id, and different texts
    // never do.
    for (std::size_t j = 0; j < texts.size(); ++j) {
      EXPECT_EQ(code_ids[i] == code_ids[j], texts[i] == texts[j]) << i << " " << j;
    }
  }
}

// The same over long random runs of lookups, each text checked against a plain map of the
// ids handed out so far, so that the last id tried first never answers for another text.
TEST(BlockTable, RandomLookupsGiveTheIdsOfAPlainMap) {
  // The last text is five characters over the detail limit, so IdOfDetail has to cut it while
  // IdOfCode must keep it whole.
  const std::vector<std::string> pool = {
      "JP",  "US",        "",         "J",
      "JPN", "allocated", "assigned", std::string(BlockTable::kMaxDetail + 5, 'x')};
  // A fixed seed, so that a failing run can be repeated.
  std::mt19937 random(3);
  for (int run = 0; run < 20; ++run) {
    BlockTable table;
    std::map<std::string, CodeId> codes;
    std::map<std::string, std::uint32_t> details;
    for (int i = 0; i < 2000; ++i) {
      // The bound is itself drawn from 1 to 8, which favours the front of the pool: JP comes up
      // about one time in three, the last text one time in 64. That gives many immediate repeats
      // as well as changes.
      const std::string& text = pool[random() % (1 + random() % pool.size())];
      if (random() % 2 == 0) {
        const CodeId id = table.IdOfCode(text);
        // try_emplace stores the id only the first time a text is seen and otherwise returns the
        // earlier entry, so this compares with the id first handed out.
        EXPECT_EQ(codes.try_emplace(text, id).first->second, id) << text;
        EXPECT_EQ(table.codes[id], text);
      } else {
        // The map is keyed by the cut text, because that is what the table stores for a detail.
        const std::string kept = text.substr(0, BlockTable::kMaxDetail);
        const std::uint32_t id = table.IdOfDetail(text);
        EXPECT_EQ(details.try_emplace(kept, id).first->second, id) << text;
        EXPECT_EQ(table.details[id], kept);
      }
    }
    // Equal sizes show that no text was stored a second time under another id.
    EXPECT_EQ(table.codes.size(), codes.size());
    EXPECT_EQ(table.details.size(), details.size());
  }
}

}  // namespace
}  // namespace zorvik
