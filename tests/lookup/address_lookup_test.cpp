/*
 * Runs address lookups end to end: the fixture writes a country file and registry files to a
 * folder and opens a database over them, and the tests then query it with addresses as text. The
 * blocks are laid out so that edges, gaps, unaligned sizes, missing codes or names and overlaps
 * can each be probed by an address.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "code_page.hpp"
#include "lookup/address_database.hpp"
#include "test_database.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::OpenTestDatabase;
using testing::TestFolder;
using testing::WriteDataFolder;

class AddressLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    DataFiles files;
    files.countries =
        "\x93\xfa\x96\x7b\tJP\r\n"  // 日本
        "Australia\tAU\r\n"
        "Test net\tTN\r\n"
        "Overlap first\tO1\r\n"
        "Overlap second\tO2\r\n";
    files.afrinic = "afrinic|O1|ipv4|198.51.100.0|128|20200101|allocated\n";
    files.apnic =
        "apnic|JP|ipv4|125.58.192.0|8192|20050101|allocated\n"
        "apnic|AU|ipv4|1.1.1.0|256|20110811|assigned\n"
        "apnic|TN|ipv4|10.0.4.0|768|20200101|allocated\n"
        "apnic|TN|ipv4|10.0.1.0|512|20200101|allocated\n"
        "apnic|TN|ipv4|10.1.0.7|1|20200101|allocated\n"
        "apnic||ipv4|192.0.2.0|256|20200101|reserved\n"
        "apnic|XX|ipv4|203.0.113.0|256|20200101|allocated\n"
        "apnic|O2|ipv4|198.51.100.0|256|20200101|allocated\n"
        "apnic|O1|ipv4|100.64.0.0|1024|20200101|allocated\n"
        "apnic|O2|ipv4|100.64.1.0|256|20200101|allocated\n";
    files.ripencc = "ripencc|O2|ipv4|100.64.0.0|256|20200101|allocated\n";
    WriteDataFolder(folder_, files);
    database_ = OpenTestDatabase(folder_);
    // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
    // database_ without a check.
    ASSERT_TRUE(database_.has_value());
  }

  // Declared before database_ and therefore destroyed after it, so the folder object outlives the
  // database opened on it.
  TestFolder folder_;
  std::optional<AddressDatabase> database_;
};

TEST_F(AddressLookup, AnswersWithTheBlockThatHoldsTheAddress) {
  // The expected name 日本 comes from CP932 bytes in the country file.
  ZORVIK_SKIP_UNLESS_CP932();
  const struct {
    std::string_view text;
    std::string_view cc;  // "-" when no block holds the address
    std::string_view name;
  } cases[] = {
      {"125.58.193.3", "JP", "日本"},
      {"125.58.192.0", "JP", "日本"},
      {"125.58.223.255", "JP", "日本"},
      {"125.58.224.1", "-", ""},
      {"125.58.191.255", "-", ""},
      {"1.1.1.0", "AU", "Australia"},
      {"1.1.1.255", "AU", "Australia"},  // the upper half of a 256 block
      {"1.1.2.0", "-", ""},
      // Blocks hold exactly value addresses from their start, whatever their alignment.
      {"10.0.4.0", "TN", "Test net"},
      {"10.0.6.255", "TN", "Test net"},
      {"10.0.7.0", "-", ""},
      {"10.0.0.255", "-", ""},
      {"10.0.1.0", "TN", "Test net"},
      {"10.0.2.255", "TN", "Test net"},
      {"10.0.3.0", "-", ""},
      {"10.1.0.7", "TN", "Test net"},
      {"10.1.0.6", "-", ""},
      {"10.1.0.8", "-", ""},
      {"192.0.2.1", "", ""},      // an empty code, found
      {"203.0.113.9", "XX", ""},  // a code without a name
      // Overlaps: the earlier registry wins, and within a file the earlier line.
      {"198.51.100.1", "O1", "Overlap first"},
      {"198.51.100.200", "O2", "Overlap second"},
      {"100.64.1.1", "O1", "Overlap first"},
      {"100.64.0.1", "O1", "Overlap first"},
      {"１２５．５８．１９３．３", "JP", "日本"},
  };
  for (const auto& c : cases) {
    const auto answer = LookupAddressText(*database_, c.text);
    ASSERT_TRUE(answer.has_value()) << c.text;
    if (c.cc == "-") {
      EXPECT_FALSE(answer->found) << c.text;
      EXPECT_EQ(answer->cc, "") << c.text;
    } else {
      EXPECT_TRUE(answer->found) << c.text;
      EXPECT_EQ(answer->cc, c.cc) << c.text;
    }
    EXPECT_EQ(answer->name, c.name) << c.text;
  }
}

TEST_F(AddressLookup, TextThatIsNotAnAddressIsAnError) {
  // Parts are counted from 1, so 256 is part 3.
  const auto answer = LookupAddressText(*database_, "125.58.256.1");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(Describe(answer.error()), "part 3 is above 255");
}

// Compares the two answers only with each other; the table of cases above checks which answer is
// right.
TEST_F(AddressLookup, RepeatedLookupsGiveTheSameAnswer) {
  const auto first = LookupAddressText(*database_, "125.58.193.3");
  const auto second = LookupAddressText(*database_, "125.58.193.3");
  EXPECT_EQ(first->found, second->found);
  EXPECT_EQ(first->code, second->code);
  EXPECT_EQ(first->name, second->name);
}

}  // namespace
}  // namespace zorvik
