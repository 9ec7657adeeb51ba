/*
 * Checks how query text is parsed, using tables that pair an input with one expected string. A
 * single parameterized test passes each row to ParseQuery with the options the row sets. A parsed
 * query is written out by Show and a failure is described in words, and either result is compared
 * with that same string. A row that parses when it should fail, or the reverse, therefore shows up
 * as a mismatch.
 */
#include "cli/query_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/dotted_address.hpp"
#include "base/ipv6_text.hpp"

namespace zorvik {
namespace {

// A query written out, so that the table reads as text.
std::string Show(const Query& query) {
  // std::visit picks the overload for the kind of query held. It needs one for every kind, so a
  // kind added to the variant without an overload here stops the build.
  struct Writer {
    std::string operator()(const Ipv4Query& q) const {
      return "IPv4 " + FormatDottedAddress(q.address);
    }
    std::string operator()(const Ipv6Query& q) const {
      return "IPv6 " + FormatIpv6Address(q.address);
    }
    std::string operator()(const AsNumberQuery& q) const {
      return "AS " + std::to_string(q.number);
    }
    std::string operator()(const Ipv4RangeQuery& q) const {
      return "IPv4 " + FormatDottedAddress(q.first) + " to " + FormatDottedAddress(q.last);
    }
    std::string operator()(const Ipv6RangeQuery& q) const {
      return "IPv6 " + FormatIpv6Address(q.first) + " to " + FormatIpv6Address(q.last);
    }
  };
  return std::visit(Writer{}, query.value);
}

struct QueryCase {
  std::string text;
  std::string expected;  // the query shown, or the reason it is none
  // Lets a bare number such as 2497 be read as an AS number; without it, 15169 fails as the first
  // part of a dotted address.
  bool as_number_input = false;
  bool lenient = false;
};

class QueryText : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryText, ReadsAsThisQueryOrFailsForThisReason) {
  const auto query = ParseQuery(
      GetParam().text, QueryTextOptions{.bare_numbers_are_as_numbers = GetParam().as_number_input,
                                        .lenient_ipv4 = GetParam().lenient});
  if (query) {
    EXPECT_EQ(Show(*query), GetParam().expected);
    EXPECT_EQ(query->text, GetParam().text);
  } else {
    EXPECT_EQ(Describe(query.error()), GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, QueryText,
    ::testing::Values(
        QueryCase{"1.2.3.4", "IPv4 1.2.3.4"},
        // The strict reading: four decimal parts, blanks around them, full-width forms folded.
        QueryCase{" 1.2.3.4\r", "IPv4 1.2.3.4"}, QueryCase{"　１．２．３．４　", "IPv4 1.2.3.4"},
        QueryCase{"001.002.003.004", "IPv4 1.2.3.4"},
        QueryCase{" 1 .2.3.4", "part 1 is not one to three decimal digits"},
        QueryCase{"...", "part 1 is not one to three decimal digits"},
        QueryCase{"a.b.c.d", "part 1 is not one to three decimal digits"},
        QueryCase{"0x8.8.8.8", "part 1 is not one to three decimal digits"},
        QueryCase{"{8.8.8.8}", "part 1 is not one to three decimal digits"},
        QueryCase{"[8.8.8.8]", "part 1 is not one to three decimal digits"},
        QueryCase{"1.2.3.0004", "part 4 is not one to three decimal digits"},
        QueryCase{"1.2.3.4.", "more than four parts"},
        QueryCase{"1.2.3.4.5", "more than four parts"},
        QueryCase{"8.8.8.8/x", "the prefix length is not a number from 0 to 32"},
        QueryCase{"8.8.8.8:53",
                  "not an IPv6 address: the dotted part is not four numbers 0 to 255"},
        QueryCase{"1.2.3", "fewer than four parts"}, QueryCase{"1.2.3.256", "part 4 is above 255"},
        QueryCase{"-1.2.3.4", "part 1 is not one to three decimal digits"},
        QueryCase{"15169", "part 1 is not one to three decimal digits"},
        // --lenient: the window's reading, its messages included.
        QueryCase{" 1 .2.3.4\r", "IPv4 1.2.3.4", false, true},
        QueryCase{"[8.8.8.8]", "IPv4 0.8.8.8", false, true},
        QueryCase{"1.2.3.4.5", "IPv4 1.2.3.4", false, true},
        QueryCase{"1.2.3", "fewer than four parts", false, true},
        QueryCase{"-1.2.3.4", "part 1 starts with +, - or &", false, true},
        QueryCase{"2001:4860:4860::8888", "IPv6 2001:4860:4860::8888"},
        QueryCase{"\t2001:DB8::1 ", "IPv6 2001:db8::1"},
        QueryCase{"　::1　", "IPv6 ::1"},  // ideographic spaces around it
        QueryCase{"::ffff:1.2.3.4", "IPv4 1.2.3.4"}, QueryCase{"::FFFF:102:304", "IPv4 1.2.3.4"},
        QueryCase{"0:0:0:0:0:ffff:1.2.3.4", "IPv4 1.2.3.4"},
        QueryCase{"64:ff9b::1.2.3.4", "IPv6 64:ff9b::102:304"},
        QueryCase{"2001:db8:: 1",
                  "not an IPv6 address: character 11 is not a hex digit, colon or dot"},
        QueryCase{"[::1]", "not an IPv6 address: character 1 is not a hex digit, colon or dot"},
        QueryCase{"1::2::3", "not an IPv6 address: more than one ::"}));

INSTANTIATE_TEST_SUITE_P(
    AsNumbers, QueryText,
    ::testing::Values(QueryCase{"AS2497", "AS 2497"}, QueryCase{" as15169 ", "AS 15169"},
                      QueryCase{"2497", "AS 2497", true}, QueryCase{"AS2497", "AS 2497", true},
                      QueryCase{"1.2.3.4", "IPv4 1.2.3.4", true},
                      QueryCase{"AS4294967296", "not an AS number from 0 to 4294967295"},
                      QueryCase{"4294967296", "not an AS number from 0 to 4294967295", true},
                      QueryCase{"AS", "not an AS number from 0 to 4294967295"},
                      QueryCase{"AS 1", "not an AS number from 0 to 4294967295"}));

INSTANTIATE_TEST_SUITE_P(
    Ranges, QueryText,
    ::testing::Values(
        QueryCase{"1.0.0.0/8", "IPv4 1.0.0.0 to 1.255.255.255"},
        QueryCase{"0.0.0.0/0", "IPv4 0.0.0.0 to 255.255.255.255"},
        QueryCase{"1.2.3.4/32", "IPv4 1.2.3.4 to 1.2.3.4"},
        QueryCase{"1.2.3.4 / 32", "IPv4 1.2.3.4 to 1.2.3.4"},
        QueryCase{"1.2.3.4/8", "1.2.3.4/8 has bits set past /8; the prefix is 1.0.0.0/8"},
        QueryCase{"1.2.3.4/0", "1.2.3.4/0 has bits set past /0; the prefix is 0.0.0.0/0"},
        QueryCase{"1.0.0.0/33", "the prefix length is not a number from 0 to 32"},
        QueryCase{"1.0.0.0/", "the prefix length is not a number from 0 to 32"},
        QueryCase{"1.0.0.0/-8", "the prefix length is not a number from 0 to 32"},
        QueryCase{"1.0.0.0/8x", "the prefix length is not a number from 0 to 32"},
        QueryCase{"1.2.3.4-1.2.3.9", "IPv4 1.2.3.4 to 1.2.3.9"},
        QueryCase{"1.2.3.4 - 1.2.3.4", "IPv4 1.2.3.4 to 1.2.3.4"},
        QueryCase{"1.2.3.9-1.2.3.4", "the range's first address is after its last"},
        QueryCase{"1.2.3.4-1.2.3.256", "what follows - is not an IPv4 or IPv6 address"},
        QueryCase{"1.2.3.4-", "what follows - is not an IPv4 or IPv6 address"},
        QueryCase{"1.2.3.4-::1", "1.2.3.4-::1 mixes an IPv4 and an IPv6 address"},
        QueryCase{"::ffff:1.2.3.4-1.2.3.9", "IPv4 1.2.3.4 to 1.2.3.9"},
        QueryCase{"2001:200::/23", "IPv6 2001:200:: to 2001:3ff:ffff:ffff:ffff:ffff:ffff:ffff"},
        QueryCase{"::/0", "IPv6 :: to ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
        QueryCase{"::1/128", "IPv6 ::1 to ::1"},
        QueryCase{"2001:db8::/64", "IPv6 2001:db8:: to 2001:db8::ffff:ffff:ffff:ffff"},
        QueryCase{"2001:db8::8000:0:0:0/65",
                  "IPv6 2001:db8:0:0:8000:: to 2001:db8::ffff:ffff:ffff:ffff"},
        QueryCase{"2001:db8::1/32",
                  "2001:db8::1/32 has bits set past /32; the prefix is 2001:db8::/32"},
        QueryCase{"2001:db8::/129", "the prefix length is not a number from 0 to 128"},
        QueryCase{"::ffff:1.2.3.0/120", "IPv4 1.2.3.0 to 1.2.3.255"},
        QueryCase{"::ffff:0:0/96", "IPv4 0.0.0.0 to 255.255.255.255"},
        QueryCase{"::/96", "IPv6 :: to ::ffff:ffff"},
        QueryCase{"2001:db8::-2001:db8::ff", "IPv6 2001:db8:: to 2001:db8::ff"},
        QueryCase{"2001:db8::ff-2001:db8::", "the range's first address is after its last"}));

}  // namespace
}  // namespace zorvik
