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
    folder_->Write(
        kCountryFileName,
        "United States\tUS\r\n\x93\xfa\x96\x7b\tJP\r\nAustralia\tAU\r\n"
        "China\tCN\r\nNetherlands\tNL\r\nBrazil\tBR\r\nMauritius\tMU\r\nGermany\tDE\r\n");
    for (const RegistryFile& registry : kRegistryFiles) {
      const std::string name(registry.file_name);
      const auto source = statistics / name.substr(0, name.size() - 5);
      std::error_code no_links;  // Windows may not allow symbolic links: copy the file then
      std::filesystem::create_symlink(source, folder_->path() / name, no_links);
      if (no_links) {
        std::filesystem::copy_file(source, folder_->path() / name);
      }
    }
    auto database = OpenAddressDatabase(folder_->path());
    if (database) {
      database_ = new AddressDatabase(std::move(database).value());
    }
  }
  static void TearDownTestSuite() {
    delete database_;
    delete folder_;
  }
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
  const std::size_t rows[] = {5327, 53993, 76115, 20067, 98533};
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    const FileReport& report = database_->data.registry_reports[i];
    EXPECT_EQ(report.rows, rows[i]) << kRegistryFiles[i].word;
    EXPECT_EQ(report.skipped_count, 0U) << kRegistryFiles[i].word;
  }
  EXPECT_EQ(database_->data.blocks.rows.size(), 254035U);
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

}  // namespace
}  // namespace zorvik
