// Each registry line is read by its fields: what becomes a row, what is skipped and why, and
// what the file says of itself.
#include "data/registry_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/line_splitter.hpp"
#include "data/data_folder.hpp"

namespace zorvik {
namespace {

// The index of arin. Lines whose first field is another registry's word, or "ARIN" in capitals,
// must leave no row and no skip.
constexpr std::size_t kArin = 2;

// One line and which of three outcomes it must have: a row when cc is set, a skipped record when
// skip_reason is set, and a line passed over in silence when neither is. An empty string in cc is
// still a row, one whose code field is empty, so it must not be confused with nullopt.
struct LineCase {
  std::string line;
  // The row's code, start and value when the line is one; empty when it is not a row.
  std::optional<std::string> cc;
  std::uint32_t start = 0;
  std::uint32_t value = 0;
  std::string skip_reason;  // when the line is an IPv4 record that cannot be used
};

LineCase Row(std::string line, std::string cc, std::uint32_t start, std::uint32_t value) {
  return {std::move(line), std::move(cc), start, value, ""};
}
// With no code and no reason, the test expects the line to leave no trace in either the rows or
// the skips.
LineCase NotARow(std::string line) { return {std::move(line), std::nullopt, 0, 0, ""}; }
// The missing code makes the test expect no row, and the reason makes it expect exactly one skip
// with that text.
LineCase Skipped(std::string line, std::string reason) {
  return {std::move(line), std::nullopt, 0, 0, std::move(reason)};
}

class ArinLine : public ::testing::TestWithParam<LineCase> {};

// The line number 7 is arbitrary, but it has to come back unchanged in the row or in the skip,
// whichever the line leads to.
TEST_P(ArinLine, BecomesWhatItsFieldsSay) {
  const LineCase& c = GetParam();
  BlockTable table;
  FileReport report;
  RegistryLineLoader loader(kArin, table, report);
  loader.Add(c.line, 7);
  if (c.cc) {
    // An ASSERT, since the next line indexes the first row and must not run on an empty table.
    ASSERT_EQ(table.rows.size(), 1U);
    const AddressBlock& row = table.rows[0];
    EXPECT_EQ(table.CodeOf(row), *c.cc);
    EXPECT_EQ(row.start, c.start);
    EXPECT_EQ(row.value, c.value);
    EXPECT_EQ(row.line, 7U);
    EXPECT_EQ(row.registry, kArin);
    EXPECT_EQ(report.rows, 1U);
  } else {
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(report.rows, 0U);
  }
  // Covers rows and passed-over lines alike: neither may count as a skip.
  if (c.skip_reason.empty()) {
    EXPECT_EQ(report.skipped_count, 0U);
  } else {
    ASSERT_EQ(report.skipped.size(), 1U);
    EXPECT_EQ(report.skipped[0].line, 7U);
    EXPECT_EQ(report.skipped[0].reason, c.skip_reason);
  }
}

constexpr std::uint32_t k8 = 8U << 24;

INSTANTIATE_TEST_SUITE_P(
    Cases, ArinLine,
    ::testing::Values(
        Row("arin|US|ipv4|8.0.0.0|16777216|19921201|allocated", "US", k8, 16777216),
        Row("arin||ipv4|8.0.0.0|256", "", k8, 256),
        Row("arin|ZZ|ipv4|8.0.0.0|1|20260213|available|extra|fields", "ZZ", k8, 1),
        Row("arin|jp|ipv4|8.0.0.0|256|x|", "jp", k8, 256),
        // Field 3 is not "ipv4" in either: neither is a record, whatever its other fields.
        NotARow("arin||S|ipv4|8.0.0.0|16777216|20260213|allocated"),
        NotARow("arin|U||ipv4|9.0.0.0|16777216|20260213|allocated"),
        NotARow("arin|US|IPv4|8.0.0.0|256|19921201|allocated"),
        NotARow("ARIN|US|ipv4|8.0.0.0|256|19921201|allocated"),
        NotARow("apnic|JP|ipv4|1.0.0.0|256|20110101|allocated"),
        NotARow("arin|*|ipv4|*|57000|summary"),
        // Rows of the other kinds, not IPv4 rows.
        NotARow("arin|US|ipv6|2001:400::|32|19990803|allocated"),
        NotARow("arin|US|asn|1|1|19850101|assigned"),
        NotARow("2.3|arin|20260213|100|19700101|20260213|-0500"),
        NotARow("#arin|US|ipv4|8.0.0.0|256"), NotARow("arin"), NotARow("arin|US"),
        Skipped("arin|US|ipv4", "fewer than five fields"),
        Skipped("arin|US|ipv4|8.0.0.0", "fewer than five fields"),
        Skipped("arin|US|ipv4|8.0.0.0|", "value is not decimal digits"),
        Skipped("arin|US|ipv4|8.0.0.0|+256", "value is not decimal digits"),
        Skipped("arin|US|ipv4|8.0.0.0| 256", "value is not decimal digits"),
        Skipped("arin|US|ipv4|8.0.0.0|0", "value is 0"),
        Skipped("arin|US|ipv4|8.0.0.0|2147483648", "value is above 2147483647"),
        Skipped("arin|US|ipv4|8.0.0.0|99999999999999999999999", "value is above 2147483647"),
        Skipped("arin|US|ipv4|255.255.255.0|257", "block runs past 255.255.255.255"),
        Row("arin|US|ipv4|255.255.255.0|256", "US", 0xFFFFFF00U, 256),
        Skipped("arin|US|ipv4|8.0.0|256", "start is not an address: fewer than four parts")));

// An IPv6 or AS-number record: the row it gives, or why it is skipped.
struct OtherKindCase {
  std::string line;
  Ipv6Address start;    // of an IPv6 row
  int prefix_length;    // of an IPv6 row
  std::uint32_t first;  // of an AS-number row
  std::uint32_t count;  // of an AS-number row
  std::string skip_reason;
};

// Leaves count at 0, which is how the test tells an IPv6 row from an AS-number row.
OtherKindCase Ipv6Row(std::string line, Ipv6Address start, int length) {
  return {std::move(line), start, length, 0, 0, ""};
}
// The count must not be 0 here, or the test would look for an IPv6 row.
OtherKindCase AsnRow(std::string line, std::uint32_t first, std::uint32_t count) {
  return {std::move(line), {}, 0, first, count, ""};
}
// The numbers are left at zero because the test returns after checking the reason and does not
// read them.
OtherKindCase SkippedRecord(std::string line, std::string reason) {
  return {std::move(line), {}, 0, 0, 0, std::move(reason)};
}

class OtherKindLine : public ::testing::TestWithParam<OtherKindCase> {};

TEST_P(OtherKindLine, BecomesWhatItsFieldsSay) {
  const OtherKindCase& c = GetParam();
  BlockTable table;
  FileReport report;
  RegistryLineLoader loader(kArin, table, report);
  loader.Add(c.line, 9);
  EXPECT_TRUE(table.rows.empty());
  // A skipped record still counts as a record, so this holds before the cases part ways.
  EXPECT_EQ(report.records, 1U);
  if (!c.skip_reason.empty()) {
    EXPECT_TRUE(table.ipv6_rows.empty());
    EXPECT_TRUE(table.asn_rows.empty());
    ASSERT_EQ(report.skipped.size(), 1U);
    EXPECT_EQ(report.skipped[0].line, 9U);
    EXPECT_EQ(report.skipped[0].reason, c.skip_reason);
    return;
  }
  EXPECT_EQ(report.skipped_count, 0U);
  // 0 can stand for IPv6 because an AS-number record with the value 0 is skipped and so gives no
  // row.
  if (c.count == 0) {
    ASSERT_EQ(table.ipv6_rows.size(), 1U);
    EXPECT_EQ(report.ipv6_rows, 1U);
    const Ipv6Block& row = table.ipv6_rows[0];
    EXPECT_EQ(row.start, c.start);
    EXPECT_EQ(row.prefix_length, c.prefix_length);
    EXPECT_EQ(row.line, 9U);
    // The code is fixed rather than part of the case, so a line added to the table must have US as
    // its second field.
    EXPECT_EQ(table.CodeOf(row), "US");
  } else {
    ASSERT_EQ(table.asn_rows.size(), 1U);
    EXPECT_EQ(report.asn_rows, 1U);
    const AddressBlock& row = table.asn_rows[0];
    EXPECT_EQ(row.start, c.first);
    EXPECT_EQ(row.value, c.count);
    EXPECT_EQ(row.line, 9U);
    EXPECT_EQ(table.CodeOf(row), "US");
  }
}

// The first number is the upper 64 bits, the groups 2001:0400:0:0, and the second is the lower 64
// bits.
constexpr Ipv6Address k2001_400{0x2001'0400'0000'0000U, 0};

// The group 0400 has a single bit set, the 22nd of the address: 16 bits of the first group and 6
// of the second. A prefix length of 23 or 32 covers it, 21 does not. In ::1 the set bit is the
// 128th, so 127 is one too short. For AS numbers, 4294967295 with a count of 1 ends on the last
// number, and a count of 2 would need 4294967296.
INSTANTIATE_TEST_SUITE_P(
    Cases, OtherKindLine,
    ::testing::Values(
        Ipv6Row("arin|US|ipv6|2001:400::|32|19990803|allocated", k2001_400, 32),
        Ipv6Row("arin|US|ipv6|::|0", Ipv6Address{}, 0),
        Ipv6Row("arin|US|ipv6|ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff|128", kLastIpv6Address, 128),
        Ipv6Row("arin|US|ipv6|2001:0400:0:0::|23", k2001_400, 23),
        SkippedRecord("arin|US|ipv6|2001:400::|21", "start has bits set past the prefix length 21"),
        SkippedRecord("arin|US|ipv6|::1|127", "start has bits set past the prefix length 127"),
        SkippedRecord("arin|US|ipv6|2001:400::|129", "prefix length is above 128"),
        SkippedRecord("arin|US|ipv6|2001:400::|/32", "prefix length is not decimal digits"),
        SkippedRecord("arin|US|ipv6|2001:400::|", "prefix length is not decimal digits"),
        SkippedRecord("arin|US|ipv6|2001:400:|32",
                      "start is not an IPv6 address: a single colon at the start or end"),
        SkippedRecord("arin|US|ipv6|2001:400::", "fewer than five fields"),
        AsnRow("arin|US|asn|1|1|19850101|assigned", 1, 1),
        AsnRow("arin|US|asn|0|4294967295", 0, 4294967295U),
        AsnRow("arin|US|asn|4294967295|1", 4294967295U, 1),
        SkippedRecord("arin|US|asn|4294967295|2", "numbers run past 4294967295"),
        SkippedRecord("arin|US|asn|0|4294967296", "numbers run past 4294967295"),
        SkippedRecord("arin|US|asn|4294967296|1", "start is above 4294967295"),
        SkippedRecord("arin|US|asn|AS1|1", "start is not decimal digits"),
        SkippedRecord("arin|US|asn|1|0", "value is 0"),
        SkippedRecord("arin|US|asn|1|x", "value is not decimal digits")));

// What a file says of itself and what it holds, counted for telling a whole file from a cut one.
TEST(RegistryLine, CountsTheRegistrysLinesRecordsAndStatedCounts) {
  BlockTable table;
  FileReport report;
  RegistryLineLoader loader(kArin, table, report);
  const std::vector<std::string> lines = {
      "# a comment",
      "2.3|arin|20260213|5|19700101|20260213|-0500",
      "arin|*|asn|*|1|summary",
      "arin|*|ipv4|*|3|summary",
      "arin|*|ipv6|*|1|summary",
      "arin|US|asn|1|1|19850101|assigned",
      "arin|US|ipv4|8.0.0.0|256|19921201|allocated",
      "arin|US|ipv4|8.0.1.0|0|19921201|allocated",
      "arin|US|ipv6|2001:400::|32|19990803|allocated",
      "apnic|JP|ipv4|1.0.0.0|256|20110101|allocated",
      "arin|*|ipv4|*|99|summary",  // only the first summary of a type counts
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Line numbers start at 1, the index at 0.
    loader.Add(lines[i], i + 1);
  }
  // Eleven lines less the comment and the apnic record. The version line and the four summary
  // lines count here, though they are not records.
  EXPECT_EQ(report.registry_lines, 9U);
  EXPECT_EQ(report.records, 4U);
  // Both IPv4 records count, but the one with the value 0 is skipped, so there is one row for two
  // records.
  EXPECT_EQ(report.ipv4_records, 2U);
  EXPECT_EQ(report.rows, 1U);
  EXPECT_EQ(report.ipv6_rows, 1U);
  EXPECT_EQ(report.asn_rows, 1U);
  // The fourth field of the version line, taken as stated even though four records follow.
  EXPECT_EQ(report.stated.records, 5U);
  EXPECT_EQ(report.stated.ipv4, 3U);
  EXPECT_TRUE(report.Ipv4CountDiffers());
  EXPECT_TRUE(report.RecordCountDiffers());
}

TEST(RegistryLine, DatesAndStatusesAreKeptAsTheyStand) {
  BlockTable table;
  FileReport report;
  RegistryLineLoader loader(kArin, table, report);
  loader.Add("arin|US|ipv4|8.0.0.0|256|19921201|allocated", 1);
  loader.Add("arin|US|ipv4|8.0.1.0|256|1992|", 2);
  loader.Add("arin|US|ipv4|8.0.2.0|256", 3);
  ASSERT_EQ(table.rows.size(), 3U);
  EXPECT_EQ(table.DateOf(table.rows[0]), "19921201");
  EXPECT_EQ(table.StatusOf(table.rows[0]), "allocated");
  // A date that is not eight digits long is neither dropped nor filled up.
  EXPECT_EQ(table.DateOf(table.rows[1]), "1992");
  EXPECT_EQ(table.StatusOf(table.rows[1]), "");
  EXPECT_EQ(table.DateOf(table.rows[2]), "");
  // The same code text gets the same id, even with another row between the two.
  EXPECT_EQ(table.rows[0].cc, table.rows[2].cc);
}

// A line built from fields near the edges of what a record may hold, then bent a byte at a
// time.
std::string RandomRecordLine(std::mt19937& random) {
  // The outer index is the field's position in a record, so the order of the lists matters. Values
  // that keep a line a record are repeated to come up more often. In "2026021:" and "2026/213" the
  // odd characters are the ASCII neighbours of 9 and 0, which a digit check that is off by one
  // would let through. The long status runs past BlockTable::kMaxDetail.
  static const std::vector<std::vector<std::string>> choices = {
      {"arin", "arin", "arin", "ARIN", "apnic", "arinx", "", "2.3"},
      {"US", "JP", "", "*", "U", "USA", "u|s"},
      {"ipv4", "ipv4", "ipv4", "ipv6", "asn", "IPV4", "ipv", "ipv44"},
      {"8.0.0.0", "255.255.255.0", "1.2.3.4", "0.0.0.0", "01.002.3.4", "000.0.0.255", "1.2.3",
       "1.2.3.4.5", "256.0.0.0", "1..2.3", "0000.1.2.3", " 1.2.3.4", "1.2.3.4 ",
       "2001:db8::", "4294967295", "1"},
      {"256", "1", "0", "2147483647", "2147483648", "4294967296", "0000000256", "00000000256",
       "99999999999", "+1", "", "1 ", "16777216", "32"},
      {"20260213", "00000000", "99999999", "2026021", "202602130", "2026021x", "", "-2026021",
       "2026021:", "2026/213", "\x32\x30\xb2\x36\x30\x32\x31\x33"},
      {"allocated", "assigned", "", "available", std::string(BlockTable::kMaxDetail + 6, 's')},
      {"", "extra", "e|f"},
  };
  // Holds the field separator and both line end characters, so one bent byte can split a field,
  // join a line end into the text or spoil a number.
  static const std::string bent_bytes = "0123456789.|*:aipv4 \t+-\r\n\xc3";
  // Returns a reference into the list it is given. The braced lists below are temporaries that
  // live until the end of the full expression, so the text has been copied into the line before
  // they go.
  const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
    return from[random() % from.size()];
  };
  std::string line;
  if (random() % 2 == 0) {
    // A good record, as nearly all lines are, before it is bent.
    line = "arin|" + pick({"US", "JP", "", "USA"}) + "|ipv4|" +
           pick({"8.0.0.0", "255.255.255.0", "0.0.0.0", "01.002.3.4", "255.255.255.255"}) + '|' +
           pick({"256", "1", "2147483647", "0000000256"}) + '|' +
           pick({"20260213", "00000000", "19991231", "2026021:"}) + '|' +
           pick({"allocated", "assigned", ""}) + pick({"", "", "|", "|extra"});
  } else {
    line = pick(choices[0]);
    // From 1 to 8 fields, so records that stop before the value come up as well.
    const std::size_t fields = 1 + random() % choices.size();
    for (std::size_t field = 1; field < fields; ++field) {
      line += '|' + pick(choices[field]);
    }
  }
  // Up to three changes. The check for an empty line guards the remainder by line.size() below,
  // which would otherwise divide by zero.
  for (unsigned bends = random() % 4; bends > 0 && !line.empty(); --bends) {
    const std::size_t at = random() % line.size();
    switch (random() % 4) {
      case 0:
        line[at] = bent_bytes[random() % bent_bytes.size()];
        break;
      case 1:
        line.erase(at, 1);
        break;
      case 2:
        line.insert(line.begin() + static_cast<std::ptrdiff_t>(at),
                    bent_bytes[random() % bent_bytes.size()]);
        break;
      default:
        // A cut at position 0 empties the line, and the loop then ends early.
        line.resize(at);
        break;
    }
  }
  return line;
}

// What two loaders gave, row for row, id for id, and report for report.
void ExpectSameLoad(const BlockTable& table, const FileReport& report,
                    const BlockTable& expected_table, const FileReport& expected_report) {
  // cc, date and status are compared as ids. Equal ids mean equal text only if the tables of texts
  // agree too, which is why codes and details are compared further down.
  const auto same_blocks = [](const AddressBlock& a, const AddressBlock& b) {
    return std::tie(a.cc, a.start, a.value, a.line, a.registry, a.date, a.status) ==
           std::tie(b.cc, b.start, b.value, b.line, b.registry, b.date, b.status);
  };
  // With both ends given, std::equal returns false for lists of different length instead of
  // reading past the shorter one.
  EXPECT_TRUE(std::equal(table.rows.begin(), table.rows.end(), expected_table.rows.begin(),
                         expected_table.rows.end(), same_blocks));
  EXPECT_TRUE(std::equal(table.asn_rows.begin(), table.asn_rows.end(),
                         expected_table.asn_rows.begin(), expected_table.asn_rows.end(),
                         same_blocks));
  // Protects the indexing below. A failed ASSERT leaves this function but not the test that called
  // it, which goes on with its next run.
  ASSERT_EQ(table.ipv6_rows.size(), expected_table.ipv6_rows.size());
  for (std::size_t i = 0; i < table.ipv6_rows.size(); ++i) {
    const Ipv6Block& a = table.ipv6_rows[i];
    const Ipv6Block& b = expected_table.ipv6_rows[i];
    EXPECT_TRUE(
        std::tie(a.start.high, a.start.low, a.prefix_length, a.cc, a.line, a.date, a.status) ==
        std::tie(b.start.high, b.start.low, b.prefix_length, b.cc, b.line, b.date, b.status));
  }
  EXPECT_EQ(table.codes, expected_table.codes);
  EXPECT_EQ(table.details, expected_table.details);
  // Compared apart from the list of skips, since a report counts more skips than it keeps.
  EXPECT_EQ(report.skipped_count, expected_report.skipped_count);
  ASSERT_EQ(report.skipped.size(), expected_report.skipped.size());
  for (std::size_t i = 0; i < report.skipped.size(); ++i) {
    EXPECT_EQ(report.skipped[i].line, expected_report.skipped[i].line);
    EXPECT_EQ(report.skipped[i].reason, expected_report.skipped[i].reason);
  }
  EXPECT_EQ(
      std::tie(report.rows, report.ipv6_rows, report.asn_rows, report.registry_lines,
               report.records, report.ipv4_records, report.stated.records, report.stated.ipv4),
      std::tie(expected_report.rows, expected_report.ipv6_rows, expected_report.asn_rows,
               expected_report.registry_lines, expected_report.records,
               expected_report.ipv4_records, expected_report.stated.records,
               expected_report.stated.ipv4));
}

// Each line read both ways in the same order, CR and LF inside lines included: the one-pass
// reading of the common shape must leave every table, id and report as reading by fields does.
TEST(RegistryLine, OnePassReadingGivesWhatReadingByFieldsGives) {
  // A fixed seed gives the same sequence of random numbers in each run of the test, so a failure
  // can be repeated.
  std::mt19937 random(11);
  std::size_t rows = 0;
  for (int run = 0; run < 40; ++run) {
    // New tables for each run, so ids are given out from the start again and the order in which
    // new texts are first met varies.
    BlockTable one_pass_table;
    FileReport one_pass_report;
    RegistryLineLoader one_pass(kArin, one_pass_table, one_pass_report);
    BlockTable by_fields_table;
    FileReport by_fields_report;
    RegistryLineLoader by_fields(kArin, by_fields_table, by_fields_report);
    for (std::size_t number = 1; number <= 500; ++number) {
      // Made once and given to both loaders; a second call would advance the generator and yield a
      // different line.
      const std::string line = RandomRecordLine(random);
      one_pass.Add(line, number);
      by_fields.AddByFields(line, number);
      // Checked after each line so that a failure names the line that caused it. The full
      // comparison after the run would show the difference but not where it began.
      ASSERT_EQ(one_pass_table.rows.size(), by_fields_table.rows.size()) << line;
      ASSERT_EQ(one_pass_report.skipped_count, by_fields_report.skipped_count) << line;
    }
    rows += one_pass_table.rows.size();
    ExpectSameLoad(one_pass_table, one_pass_report, by_fields_table, by_fields_report);
  }
  // 20000 lines are read in all, and half of them start as good records. Without this floor, a
  // generator that hardly made rows would let the test pass with little compared.
  EXPECT_GT(rows, 1000U);  // the common shape came up often enough to be tried
}

// The same for whole texts of such lines, with every kind of line end and none at the end:
// the lines one pass finds, and their numbers, are those LineSplitter gives.
TEST(RegistryLine, OnePassOverATextGivesWhatItsLinesReadByFieldsGive) {
  // The doubled ends put blank lines into the text, which must be counted although they hold no
  // record. The plain LF is listed twice to come up more often.
  const std::vector<std::string> line_ends = {"\n", "\n", "\r\n", "\r", "\n\n", "\r\r\n"};
  std::mt19937 random(12);
  for (int run = 0; run < 100; ++run) {
    std::string text;
    // From 0 to 59 lines, so the text can also be empty.
    for (unsigned lines = random() % 60; lines > 0; --lines) {
      text += RandomRecordLine(random);
      text += line_ends[random() % line_ends.size()];
    }
    if (random() % 2 == 0) {
      text += RandomRecordLine(random);
    }
    BlockTable one_pass_table;
    FileReport one_pass_report;
    RegistryLineLoader one_pass(kArin, one_pass_table, one_pass_report);
    // AddLines finds and numbers the lines itself and returns how many there were. That can be
    // more than were generated, since a bent record may hold a CR or LF of its own.
    const std::size_t one_pass_lines = one_pass.AddLines(text);
    BlockTable by_fields_table;
    FileReport by_fields_report;
    RegistryLineLoader by_fields(kArin, by_fields_table, by_fields_report);
    LineSplitter splitter(text);
    std::size_t by_fields_lines = 0;
    std::string_view line;
    while (splitter.Next(line)) {
      // Raised before the call, so the first line is number 1 and the variable ends up holding the
      // number of lines.
      by_fields.AddByFields(line, ++by_fields_lines);
    }
    // Equal totals alone would not show a wrong number in the middle; the line fields of rows and
    // kept skips compared next do that.
    EXPECT_EQ(one_pass_lines, by_fields_lines);
    ExpectSameLoad(one_pass_table, one_pass_report, by_fields_table, by_fields_report);
  }
}

}  // namespace
}  // namespace zorvik
