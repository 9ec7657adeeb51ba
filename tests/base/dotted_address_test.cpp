/*
 * Checks how lenient IPv4 text is turned into a 32-bit value, and how that value is written back.
 * One table holds texts that must be read and another holds texts that must be refused with an
 * exact reason. Accepted rows are compared as formatted text, so they rest on the formatter too,
 * which the last test checks on its own.
 */
#include "base/dotted_address.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zorvik {
namespace {

struct AddressCase {
  std::string text;
  std::string address;
};

class ReadsAsAnAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ReadsAsAnAddress, GivesTheseOctets) {
  // The assertion ends the test before the value is dereferenced, and its message is built only on
  // failure, when there is an error to describe.
  const auto address = ParseDottedAddress(GetParam().text);
  ASSERT_TRUE(address.has_value()) << Describe(address.error());
  EXPECT_EQ(FormatDottedAddress(*address), GetParam().address);
}

// Blanks are skipped even between digits, and a part's number ends at its first other character:
// "1 2" gives 12, "12x" gives 12 and "x1" gives 0. An empty part counts as 0.
INSTANTIATE_TEST_SUITE_P(
    LenientForms, ReadsAsAnAddress,
    ::testing::Values(
        AddressCase{"125.58.193.3", "125.58.193.3"}, AddressCase{"0.0.0.0", "0.0.0.0"},
        AddressCase{"255.255.255.255", "255.255.255.255"}, AddressCase{"1.2.3.4.9", "1.2.3.4"},
        AddressCase{"1.2.3.4.-9.x", "1.2.3.4"},  // parts after the fourth are ignored
        AddressCase{"001.002.003.004", "1.2.3.4"},
        AddressCase{"010.0.0.1", "10.0.0.1"},  // leading zeros keep base ten
        AddressCase{"1..3.4", "1.0.3.4"}, AddressCase{"1 2.0.0.1", "12.0.0.1"},
        AddressCase{" 1\t.\n2.3 .4 ", "1.2.3.4"}, AddressCase{"12x.0.0.1", "12.0.0.1"},
        AddressCase{"1.2.3.4\r", "1.2.3.4"}, AddressCase{"a.b.c.d", "0.0.0.0"},
        AddressCase{"x1.2.3.4", "0.2.3.4"}, AddressCase{"...", "0.0.0.0"},
        AddressCase{"0000000000000000000001.2.3.4", "1.2.3.4"},
        AddressCase{"１２５．５８．１９３．３", "125.58.193.3"},
        AddressCase{"1。2｡3．4", "1.2.3.4"}, AddressCase{"1　2.0.0.1", "12.0.0.1"},
        AddressCase{"日本.1.2.3", "0.1.2.3"}));

struct ErrorCase {
  std::string text;
  // The whole wording from Describe, in which parts count from 1.
  std::string reason;
};

class IsNotAnAddress : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(IsNotAnAddress, ForThisReason) {
  const auto address = ParseDottedAddress(GetParam().text);
  ASSERT_FALSE(address.has_value()) << FormatDottedAddress(*address);
  EXPECT_EQ(Describe(address.error()), GetParam().reason);
}

// A sign counts as the start even after a blank, as in " &H10", and a D counts even when a blank
// separates it from the digits. The last row exceeds 64 bits, so a sum that wrapped round could
// miss the range error.
INSTANTIATE_TEST_SUITE_P(
    UndefinedForms, IsNotAnAddress,
    ::testing::Values(ErrorCase{"", "fewer than four parts"},
                      ErrorCase{"   ", "fewer than four parts"},
                      ErrorCase{"1.2.3", "fewer than four parts"},
                      ErrorCase{"１．２．３", "fewer than four parts"},
                      ErrorCase{"+1.2.3.4", "part 1 starts with +, - or &"},
                      ErrorCase{"1.-2.3.4", "part 2 starts with +, - or &"},
                      ErrorCase{"1.2. &H10.4", "part 3 starts with +, - or &"},
                      ErrorCase{"1e2.0.0.0", "part 1 has E or D after its digits"},
                      ErrorCase{"1.2E.0.0", "part 2 has E or D after its digits"},
                      ErrorCase{"1.2.3d.0", "part 3 has E or D after its digits"},
                      ErrorCase{"1.2.3.4 D", "part 4 has E or D after its digits"},
                      ErrorCase{"256.0.0.0", "part 1 is above 255"},
                      ErrorCase{"1.2.3.99999999999999999999", "part 4 is above 255"}));

// Plain texts take a shortcut; a trailing blank, which never changes the meaning, takes the
// general path. Both must agree on every text of digits and dots.
TEST(DottedAddress, ShortcutAgreesWithTheGeneralReading) {
  std::mt19937 random(7);
  // Five of the fifteen characters are dots, so texts with four or more parts come up often.
  const std::string alphabet = "0123456789.....";
  for (int i = 0; i < 200000; ++i) {
    // Lengths run from 1 to 17, past the 15 characters of the longest address without extra zeros.
    std::string text(1 + random() % 17, ' ');
    for (char& c : text) {
      c = alphabet[random() % alphabet.size()];
    }
    const auto plain = ParseDottedAddress(text);
    const auto general = ParseDottedAddress(text + " ");
    // Once both agree on having a value, the branches below may read the value or the error of
    // either.
    ASSERT_EQ(plain.has_value(), general.has_value()) << text;
    if (plain) {
      ASSERT_EQ(*plain, *general) << text;
    } else {
      ASSERT_EQ(Describe(plain.error()), Describe(general.error())) << text;
    }
  }
}

TEST(DottedAddress, FormatsEveryOctet) {
  // The first octet is the highest byte: 0x7D is 125, 0x3A is 58, 0xC1 is 193 and 0x03 is 3.
  EXPECT_EQ(FormatDottedAddress(0x7D3AC103U), "125.58.193.3");
  EXPECT_EQ(FormatDottedAddress(0U), "0.0.0.0");
  EXPECT_EQ(FormatDottedAddress(0xFFFFFFFFU), "255.255.255.255");
}

}  // namespace
}  // namespace zorvik
