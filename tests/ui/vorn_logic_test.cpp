#include "ui/vorn_logic.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "test_database.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::OpenTestDatabase;
using testing::TestFolder;
using testing::WriteDataFolder;

class VornLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    DataFiles files;
    files.countries = "Japan\tJP\r\nAustralia\tAU\r\n";
    files.apnic =
        "apnic|JP|ipv4|125.58.192.0|8192|20050101|allocated\n"
        "apnic|AU|ipv4|1.1.1.0|256|20110811|assigned\n"
        "apnic|XX|ipv4|203.0.113.0|256|20200101|allocated\n"
        "apnic|JP|ipv6|2001:200::|35|19990813|allocated\n"
        "apnic|JP|asn|2497|32|20020405|allocated\n";
    WriteDataFolder(folder_, files);
    database_ = OpenTestDatabase(folder_);
    ASSERT_TRUE(database_.has_value());
  }

  TestFolder folder_;
  std::optional<AddressDatabase> database_;
};

TEST_F(VornLogic, WarnsOrGivesTheTextsOfBothResultBoxes) {
  const struct {
    std::string_view text;
    std::optional<std::u16string_view> warning;
    std::string_view cc;
    std::string_view name;
  } cases[] = {
      // The empty box is told apart from blanks, which are text that is not an address.
      {"", kEmptyAddressMessage, "", ""},
      {" ", kNotAnAddressMessage, "", ""},
      {"1.2.3", kNotAnAddressMessage, "", ""},
      {"1.2.3.256", kNotAnAddressMessage, "", ""},
      {"+1.2.3.4", kNotAnAddressMessage, "", ""},
      // The window reads IPv4 addresses only, even those the command answers otherwise.
      {"2001:200::1", kNotAnAddressMessage, "", ""},
      {"::ffff:1.1.1.1", kNotAnAddressMessage, "", ""},
      {"AS2497", kNotAnAddressMessage, "", ""},
      {"125.58.193.3", std::nullopt, "JP", "Japan"},
      {"1.1.1.255", std::nullopt, "AU", "Australia"},
      // No block holds it: both boxes are to be emptied, not left as they were.
      {"125.58.224.1", std::nullopt, "", ""},
      {"203.0.113.9", std::nullopt, "XX", ""},  // a code the country file does not name
      // Full-width digits and full stops, as a Japanese input method types them.
      {"１．１．１．７", std::nullopt, "AU", "Australia"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    const AddressBoxResponse response = RespondToEnter(test.text, *database_);
    EXPECT_EQ(response.warning, test.warning);
    EXPECT_EQ(response.country_code, test.cc);
    EXPECT_EQ(response.country_name, test.name);
  }
}

TEST(VornMessages, AreTheWindowsOwnTexts) {
  // Spelled out by code point, so that a full-width katakana slipping in shows up.
  EXPECT_EQ(kEmptyAddressMessage, u"IP\uFF71\uFF84\uFF9E\uFF9A\uFF7Dを入力してください。");
  EXPECT_EQ(kNotAnAddressMessage, u"IPアドレスの形式が正しくありません。");
}

}  // namespace
}  // namespace zorvik
