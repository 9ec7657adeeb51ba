/*
 * Checks loading and lookups against the registries' real statistics, on machines that have them.
 * The suite's setup puts the files into a test folder under the names the loader expects, adds a
 * small country file and loads the database once for all tests, which only read it. Two static
 * pointers carry the outcome to SetUp: no folder means no statistics, so each test is skipped; a
 * folder without a database means that loading failed, so each test fails.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "code_page.hpp"
#include "data/data_folder.hpp"
#include "lookup/address_database.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::SharedStatistics;
using testing::TestFolder;

// The registries' statistics of 2026-02-13, under the names the loader reads.
class RealStatistics : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto statistics = SharedStatistics("2026-02-13");
    if (statistics.empty()) {
      return;
    }
    folder_ = new TestFolder;
    // The name for JP is given as CP932 bytes, so a test that compares it needs that code page.
    folder_->Write(kCountryFileName,
                   "United States\tUS\r\n\x93\xfa\x96\x7b\tJP\r\nAustralia\tAU\r\n"
                   "China\tCN\r\nNetherlands\tNL\r\nBrazil\tBR\r\nMauritius\tMU\r\nGermany\tDE\r\n"
                   "Mexico\tMX\r\nSouth Africa\tZA\r\n");
    for (const RegistryFile& registry : kRegistryFiles) {
      const std::string name(registry.file_name);
      // Cuts the five characters of .vorn to get the name in the shared folder:
      // delegated-apnic-latest.vorn is read from delegated-apnic-latest.
      const auto source = statistics / name.substr(0, name.size() - 5);
      std::error_code no_links;  // Windows may not allow symbolic links: copy the file then
      // With an error_code argument a refused link is reported instead of thrown, which leaves
      // room for the copy below.
      std::filesystem::create_symlink(source, folder_->path() / name, no_links);
      if (no_links) {
        std::filesystem::copy_file(source, folder_->path() / name);
      }
    }
    auto database = LoadAddressDatabase(folder_->path());
    if (database) {
      database_ = new AddressDatabase(std::move(database).value());
    }
  }
  // Both pointers may still be null after a skipped or failed setup; deleting a null pointer does
  // nothing.
  static void TearDownTestSuite() {
    delete database_;
    delete folder_;
  }
  // A skip or a fatal failure here keeps the test body from running, so the bodies can use
  // database_ without checking it.
  void SetUp() override {
    if (folder_ == nullptr) {
      GTEST_SKIP() << "the registries' statistics are not on this machine (../shared/rir)";
    }
    ASSERT_NE(database_, nullptr) << "the statistics did not load";
  }

  static TestFolder* folder_;
  static AddressDatabase* database_;
};

TestFolder* RealStatistics::folder_ = nullptr;
AddressDatabase* RealStatistics::database_ = nullptr;

TEST_F(RealStatistics, LoadsEveryIpv4Record) {
  // In the order of kRegistryFiles. The five counts add up to the 254035 rows checked at the end,
  // so the shared table holds nothing besides them.
  const std::size_t rows[] = {5327, 53993, 76115, 20067, 98533};
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    const FileReport& report = database_->loaded->registry_reports[i];
    EXPECT_EQ(report.rows, rows[i]) << kRegistryFiles[i].word;
    EXPECT_EQ(report.skipped_count, 0U) << kRegistryFiles[i].word;
  }
  EXPECT_EQ(database_->loaded->blocks.rows.size(), 254035U);
}

TEST_F(RealStatistics, WellKnownAddresses) {
  ZORVIK_SKIP_UNLESS_CP932();
  const struct {
    std::string_view address;
    std::string_view cc;
    std::string_view name;
  } cases[] = {
      {"8.8.8.8", "US", "United States"},   {"125.58.193.3", "CN", "China"},
      {"1.0.16.1", "JP", "日本"},           {"1.1.1.1", "AU", "Australia"},
      {"193.0.6.139", "NL", "Netherlands"}, {"200.160.2.3", "BR", "Brazil"},
      {"196.216.2.1", "MU", "Mauritius"},   {"10.0.0.1", "", ""},
  };
  for (const auto& c : cases) {
    const auto answer = LookupAddressText(*database_, c.address);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->cc, c.cc) << c.address;
    EXPECT_EQ(answer->name, c.name) << c.address;
  }
}

TEST_F(RealStatistics, LoadsEveryIpv6AndAsNumberRecord) {
  // The zeros belong to arin and ripencc; the IPv6 and AS number lookups in the next test
  // therefore expect only codes from the other three.
  const std::size_t ipv6_rows[] = {1585, 16719, 0, 13291, 0};
  const std::size_t asn_rows[] = {2681, 13489, 0, 14050, 0};
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    const FileReport& report = database_->loaded->registry_reports[i];
    EXPECT_EQ(report.ipv6_rows, ipv6_rows[i]) << kRegistryFiles[i].word;
    EXPECT_EQ(report.asn_rows, asn_rows[i]) << kRegistryFiles[i].word;
  }
}

// Answers chosen from the files' lines: apnic|JP|ipv6|2001:200::|35,
// lacnic|MX|ipv6|2001:1200::|32 and its /44 inside it, afrinic|ZA|ipv6|2001:4200::|32,
// apnic|JP|asn|2497|32, afrinic|ZA|asn|1228|1, lacnic|MX|asn|278|1.
TEST_F(RealStatistics, WellKnownIpv6AddressesAndAsNumbers) {
  // An address is written as its high and low 64 bits. The /35 at 2001:200:: leaves 29 bits of the
  // high half free, so it ends at 0x2001'0200'1FFF'FFFF with a low half of all ones, which is the
  // second case. 2001:db8:: is the prefix reserved for documentation and has no country.
  const struct {
    Ipv6Address address;
    std::string_view cc;
  } addresses[] = {
      {{0x2001'0200'0000'0000U, 1}, "JP"}, {{0x2001'0200'1FFF'FFFFU, ~std::uint64_t{0}}, "JP"},
      {{0x2001'1200'0000'0000U, 0}, "MX"}, {{0x2001'1201'000F'FFFFU, 5}, "MX"},
      {{0x2001'4200'1234'0000U, 0}, "ZA"}, {{0x2001'0db8'0000'0000U, 1}, ""},
  };
  for (const auto& c : addresses) {
    LookupAnswer answer;
    AnswerAddresses(*database_, std::span(&c.address, 1), std::span(&answer, 1));
    EXPECT_EQ(answer.cc, c.cc) << std::hex << c.address.high;
    // A row is set exactly when a record was found, while the kind tells what was asked for and is
    // set even without a match.
    EXPECT_EQ(answer.row.has_value(), !c.cc.empty());
    EXPECT_EQ(answer.kind, RecordKind::kIpv6);
  }
  const struct {
    std::uint32_t number;
    std::string_view cc;
  } numbers[] = {{2497, "JP"}, {2528, "JP"}, {2529, ""}, {1228, "ZA"}, {278, "MX"}};
  // The record 2497|32 covers 2497 to 2497 + 32 - 1 = 2528, so 2528 is its last number and 2529
  // the first outside it.
  for (const auto& c : numbers) {
    LookupAnswer answer;
    AnswerAsNumbers(*database_, std::span(&c.number, 1), std::span(&answer, 1));
    EXPECT_EQ(answer.cc, c.cc) << c.number;
    EXPECT_EQ(answer.kind, RecordKind::kAsn);
  }
}

}  // namespace
}  // namespace zorvik
