// Each registry line is read by its fields: what becomes a row, what is skipped and why, and
// what the file says of itself.
#include "data/registry_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/data_folder.hpp"

namespace zorvik {
namespace {

constexpr std::size_t kArin = 2;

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
LineCase NotARow(std::string line) { return {std::move(line), std::nullopt, 0, 0, ""}; }
LineCase Skipped(std::string line, std::string reason) {
  return {std::move(line), std::nullopt, 0, 0, std::move(reason)};
}

class ArinLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ArinLine, BecomesWhatItsFieldsSay) {
  const LineCase& c = GetParam();
  BlockTable table;
  FileReport report;
  RegistryLineLoader loader(kArin, table, report);
  loader.Add(c.line, 7);
  if (c.cc) {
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

OtherKindCase Ipv6Row(std::string line, Ipv6Address start, int length) {
  return {std::move(line), start, length, 0, 0, ""};
}
OtherKindCase AsnRow(std::string line, std::uint32_t first, std::uint32_t count) {
  return {std::move(line), {}, 0, first, count, ""};
}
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
  if (c.count == 0) {
    ASSERT_EQ(table.ipv6_rows.size(), 1U);
    EXPECT_EQ(report.ipv6_rows, 1U);
    const Ipv6Block& row = table.ipv6_rows[0];
    EXPECT_EQ(row.start, c.start);
    EXPECT_EQ(row.prefix_length, c.prefix_length);
    EXPECT_EQ(row.line, 9U);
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

constexpr Ipv6Address k2001_400{0x2001'0400'0000'0000U, 0};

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
    loader.Add(lines[i], i + 1);
  }
  EXPECT_EQ(report.registry_lines, 9U);
  EXPECT_EQ(report.records, 4U);
  EXPECT_EQ(report.ipv4_records, 2U);
  EXPECT_EQ(report.rows, 1U);
  EXPECT_EQ(report.ipv6_rows, 1U);
  EXPECT_EQ(report.asn_rows, 1U);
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
  EXPECT_EQ(table.DateOf(table.rows[1]), "1992");
  EXPECT_EQ(table.StatusOf(table.rows[1]), "");
  EXPECT_EQ(table.DateOf(table.rows[2]), "");
  EXPECT_EQ(table.rows[0].cc, table.rows[2].cc);
}

}  // namespace
}  // namespace zorvik
