/*
 * Checks the reading and writing of IPv6 text, first against tables of known values, canonical
 * forms and error wordings, then on random input. Random addresses must survive being written and
 * read back. On Linux the same generator also feeds a comparison with inet_ntop, while random
 * short texts are compared with inet_pton. The generators use fixed seeds, and each failure
 * message or comparison shows the text concerned.
 */
#include "base/ipv6_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#if defined(__linux__)
#include <arpa/inet.h>
#endif

namespace zorvik {
namespace {

struct Ipv6Case {
  std::string text;
  // The high half holds the first four groups and the low half the last four, each with its first
  // group in the top 16 bits.
  Ipv6Address address;
  // What the formatter must give for the value, however the input spelled it.
  std::string canonical;
};

class ReadsAsAnIpv6Address : public ::testing::TestWithParam<Ipv6Case> {};

TEST_P(ReadsAsAnIpv6Address, GivesThisValueAndCanonicalForm) {
  const auto address = ParseIpv6Address(GetParam().text);
  ASSERT_TRUE(address.has_value()) << Describe(address.error());
  // The halves are compared one by one, so a failure shows which of them is wrong.
  EXPECT_EQ(address->high, GetParam().address.high);
  EXPECT_EQ(address->low, GetParam().address.low);
  EXPECT_EQ(FormatIpv6Address(*address), GetParam().canonical);
}

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

INSTANTIATE_TEST_SUITE_P(
    TextForms, ReadsAsAnIpv6Address,
    ::testing::Values(
        Ipv6Case{"::", {0, 0}, "::"}, Ipv6Case{"::1", {0, 1}, "::1"},
        Ipv6Case{"1::", {0x0001000000000000, 0}, "1::"}, Ipv6Case{"0:0:0:0:0:0:0:0", {0, 0}, "::"},
        Ipv6Case{"2001:0db8:0000:0000:0000:ff00:0042:8329",
                 {0x20010db800000000, 0x0000ff0000428329},
                 "2001:db8::ff00:42:8329"},
        Ipv6Case{"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
                 {kAllOnes, kAllOnes},
                 "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
        Ipv6Case{"FFFF:ffff:FfFf:ffff:ffff:ffff:ffff:fffF",
                 {kAllOnes, kAllOnes},
                 "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
        Ipv6Case{"2001:4860:4860::8888", {0x2001486048600000, 0x8888}, "2001:4860:4860::8888"},
        Ipv6Case{"2001:DB8::A", {0x20010db800000000, 0xa}, "2001:db8::a"},
        // "::" for a single group is read, but not written.
        Ipv6Case{"1:2:3:4:5:6:7::", {0x0001000200030004, 0x0005000600070000}, "1:2:3:4:5:6:7:0"},
        Ipv6Case{"::2:3:4:5:6:7:8", {0x0000000200030004, 0x0005000600070008}, "0:2:3:4:5:6:7:8"},
        Ipv6Case{"1:0:0:2:0:0:0:3", {0x0001000000000002, 0x0000000000000003}, "1:0:0:2::3"},
        Ipv6Case{"1:0:0:2:0:0:3:4", {0x0001000000000002, 0x0000000000030004}, "1::2:0:0:3:4"},
        Ipv6Case{"1:0:2:0:3:0:4:0", {0x0001000000020000, 0x0003000000040000}, "1:0:2:0:3:0:4:0"},
        Ipv6Case{"0:1::", {0x0000000100000000, 0}, "0:1::"},
        Ipv6Case{"::ffff:1.2.3.4", {0, 0x0000ffff01020304}, "::ffff:1.2.3.4"},
        Ipv6Case{"::FFFF:0102:0304", {0, 0x0000ffff01020304}, "::ffff:1.2.3.4"},
        Ipv6Case{"::ffff:0:0", {0, 0x0000ffff00000000}, "::ffff:0.0.0.0"},
        Ipv6Case{
            "0:0:0:0:0:ffff:255.255.255.255", {0, 0x0000ffffffffffff}, "::ffff:255.255.255.255"},
        Ipv6Case{"64:ff9b::1.2.3.4", {0x0064ff9b00000000, 0x01020304}, "64:ff9b::102:304"},
        Ipv6Case{"::1.2.3.4", {0, 0x01020304}, "::102:304"},
        Ipv6Case{"1:2:3:4:5:6:0.0.0.0", {0x0001000200030004, 0x0005000600000000}, "1:2:3:4:5:6::"},
        // Not IPv4-mapped: the groups before ffff are not all zero.
        Ipv6Case{"1::ffff:1.2.3.4", {0x0001000000000000, 0x0000ffff01020304}, "1::ffff:102:304"}));

struct Ipv6ErrorCase {
  std::string text;
  // The whole wording from Describe, in which characters count from 1.
  std::string reason;
};

class IsNotAnIpv6Address : public ::testing::TestWithParam<Ipv6ErrorCase> {};

TEST_P(IsNotAnIpv6Address, ForThisReason) {
  const auto address = ParseIpv6Address(GetParam().text);
  // The value is formatted for the message only if the text was wrongly accepted.
  ASSERT_FALSE(address.has_value()) << FormatIpv6Address(*address);
  EXPECT_EQ(Describe(address.error()), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    MalformedForms, IsNotAnIpv6Address,
    ::testing::Values(
        Ipv6ErrorCase{"", "empty"},
        Ipv6ErrorCase{" ::1", "character 1 is not a hex digit, colon or dot"},
        Ipv6ErrorCase{"::1 ", "character 4 is not a hex digit, colon or dot"},
        Ipv6ErrorCase{"1: :2", "character 3 is not a hex digit, colon or dot"},
        Ipv6ErrorCase{"[::1]", "character 1 is not a hex digit, colon or dot"},
        Ipv6ErrorCase{"fe80::1%eth0", "character 8 is not a hex digit, colon or dot"},
        Ipv6ErrorCase{"g::", "character 1 is not a hex digit, colon or dot"},
        Ipv6ErrorCase{"::1\n", "character 4 is not a hex digit, colon or dot"},
        Ipv6ErrorCase{std::string("::1\0", 4), "character 4 is not a hex digit, colon or dot"},
        Ipv6ErrorCase{"12345::", "more than four hex digits in a group"},
        Ipv6ErrorCase{"1:00000:2:3:4:5:6:7", "more than four hex digits in a group"},
        Ipv6ErrorCase{":", "a single colon at the start or end"},
        Ipv6ErrorCase{":1::", "a single colon at the start or end"},
        Ipv6ErrorCase{"::1:", "a single colon at the start or end"},
        Ipv6ErrorCase{"1:2:3:4:5:6:7:8:", "a single colon at the start or end"},
        Ipv6ErrorCase{"1::2::3", "more than one ::"}, Ipv6ErrorCase{":::", "more than one ::"},
        Ipv6ErrorCase{"1:::2", "more than one ::"},
        Ipv6ErrorCase{"1:2:3:4:5:6:7:8:9", "more than eight groups"},
        Ipv6ErrorCase{"1:2:3:4::5:6:7:8", "more than eight groups"},
        Ipv6ErrorCase{"::1:2:3:4:5:6:7:8", "more than eight groups"},
        Ipv6ErrorCase{"1:2:3:4:5:6:7:1.2.3.4", "more than eight groups"},
        Ipv6ErrorCase{"1:2:3:4:5:6::1.2.3.4", "more than eight groups"},
        Ipv6ErrorCase{"1:2:3:4:5:6:7", "fewer than eight groups and no ::"},
        Ipv6ErrorCase{"1.2.3.4", "fewer than eight groups and no ::"},
        Ipv6ErrorCase{"::ffff:1.2.3", "the dotted part is not four numbers 0 to 255"},
        Ipv6ErrorCase{"::ffff:1.2.3.256", "the dotted part is not four numbers 0 to 255"},
        Ipv6ErrorCase{"::ffff:01.2.3.4", "the dotted part is not four numbers 0 to 255"},
        Ipv6ErrorCase{"::ffff:1.2.3.4.5", "the dotted part is not four numbers 0 to 255"},
        Ipv6ErrorCase{"::ffff:1..3.4", "the dotted part is not four numbers 0 to 255"},
        Ipv6ErrorCase{"::1.2.3.4:5", "the dotted part is not four numbers 0 to 255"},
        Ipv6ErrorCase{"::a.2.3.4", "the dotted part is not four numbers 0 to 255"}));

// Addresses with runs of zero groups and the IPv4-mapped prefix more often than chance gives.
Ipv6Address RandomAddress(std::mt19937_64& random) {
  std::uint64_t groups[8];
  for (auto& group : groups) {
    const auto draw = random();
    // The low bits of the draw choose the kind of group and the bits from 8 up give its value, so
    // short groups are common too. A draw of 0x12346 has bit 4 clear and gives 0x3, while 0x12356
    // has it set and gives 0x123.
    group = draw % 3 == 0 ? 0 : (draw >> 8) & ((draw & 0x10) != 0 ? 0xF : 0xFFFF);
  }
  // About one address in eight gets the IPv4-mapped prefix, and its last two groups stay as drawn.
  if (random() % 8 == 0) {
    groups[0] = groups[1] = groups[2] = groups[3] = groups[4] = 0;
    groups[5] = 0xFFFF;
  }
  Ipv6Address address;
  for (int i = 0; i < 4; ++i) {
    // Four shifts of 16 bits fill a half, which leaves group 0 at the top of the high half and
    // group 4 at the top of the low one.
    address.high = (address.high << 16) | groups[i];
    address.low = (address.low << 16) | groups[i + 4];
  }
  return address;
}

TEST(Ipv6Text, FormattedAddressesReadBackTheSame) {
  std::mt19937_64 random(13);
  for (int i = 0; i < 100000; ++i) {
    const Ipv6Address address = RandomAddress(random);
    const std::string text = FormatIpv6Address(address);
    const auto again = ParseIpv6Address(text);
    ASSERT_TRUE(again.has_value()) << text << ": " << Describe(again.error());
    // The value is compared, not the text, since one address has many spellings.
    ASSERT_EQ(*again, address) << text;
  }
}

#if defined(__linux__)

std::string RandomText(std::mt19937_64& random) {
  // Few characters, so that valid and nearly valid texts are both common.
  static constexpr std::string_view kAlphabet = "0:::1.fFa";
  // Both bounds are inclusive, so the empty text occurs, and the index below must stop at size() -
  // 1. The standard leaves the distribution's algorithm open, so the seed repeats the same texts
  // only with the same library.
  std::uniform_int_distribution<std::size_t> length(0, 20);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string text(length(random), ' ');
  for (char& c : text) {
    c = kAlphabet[pick(random)];
  }
  return text;
}

// Reads the bytes in network order, highest first, as inet_pton stores them. Taking the array by
// reference makes the compiler insist on exactly 16 bytes.
Ipv6Address FromBytes(const unsigned char (&bytes)[16]) {
  Ipv6Address address;
  for (int i = 0; i < 8; ++i) {
    address.high = (address.high << 8) | bytes[i];
    address.low = (address.low << 8) | bytes[i + 8];
  }
  return address;
}

void ToBytes(Ipv6Address address, unsigned char (&bytes)[16]) {
  for (int i = 0; i < 8; ++i) {
    // The inverse of FromBytes: the shift brings the wanted byte to the bottom and the cast drops
    // those above it. For a high half starting 0x2001, i = 0 shifts by 56 and gives 0x20, and i =
    // 1 shifts by 48 and gives 0x01.
    bytes[i] = static_cast<unsigned char>(address.high >> (56 - 8 * i));
    bytes[i + 8] = static_cast<unsigned char>(address.low >> (56 - 8 * i));
  }
}

TEST(Ipv6Text, ReadsAsTheSystemDoes) {
  std::mt19937_64 random(4291);
  int valid = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::string text = RandomText(random);
    unsigned char bytes[16];
    // Only a result of 1 means that the text was read and the bytes were filled in, so they are
    // used only then. The alphabet has no NUL, so c_str() shows the system the whole text.
    const bool system_reads = inet_pton(AF_INET6, text.c_str(), bytes) == 1;
    const auto address = ParseIpv6Address(text);
    // This must come first: with both sides in agreement, the address has a value whenever the
    // system read one.
    ASSERT_EQ(address.has_value(), system_reads) << '"' << text << '"';
    if (system_reads) {
      ++valid;
      ASSERT_EQ(*address, FromBytes(bytes)) << text;
    }
  }
  EXPECT_GT(valid, 1000);  // the alphabet must give valid texts often enough to test reading
}

// glibc writes the old IPv4-compatible form, ::a.b.c.d, for an address whose first 96 bits are
// zero and whose seventh group is not; the canonical form writes those in hex. Everywhere else
// the two agree.
bool SystemWritesIpv4Compatible(Ipv6Address address) {
  // With the first 96 bits known to be zero, the last shift leaves just the seventh group. A low
  // half of 0x01020304 leaves 0x0102, so the system writes dots, while ::1 leaves 0 and stays in
  // hex.
  return address.high == 0 && (address.low >> 32) == 0 && (address.low >> 16) != 0;
}

TEST(Ipv6Text, WritesAsTheSystemDoesExceptForIpv4CompatibleAddresses) {
  std::mt19937_64 random(5952);
  for (int i = 0; i < 100000; ++i) {
    Ipv6Address address = RandomAddress(random);
    // Random groups would seldom leave the first 96 bits zero, so every sixteenth address is
    // forced into that shape to exercise the exception below.
    if (i % 16 == 0) {
      address.high = 0;
      address.low &= 0xFFFFFFFF;
    }
    unsigned char bytes[16];
    ToBytes(address, bytes);
    // INET6_ADDRSTRLEN has room for the longest text and its closing NUL, so inet_ntop does not
    // fail for lack of space.
    char system_text[INET6_ADDRSTRLEN];
    ASSERT_NE(inet_ntop(AF_INET6, bytes, system_text, sizeof system_text), nullptr);
    const std::string text = FormatIpv6Address(address);
    if (!SystemWritesIpv4Compatible(address)) {
      ASSERT_EQ(text, system_text);
    } else {
      // Hex groups after "::", lowercase, no dots.
      ASSERT_EQ(text.rfind("::", 0), 0U) << text;
      ASSERT_EQ(text.find_first_not_of(":0123456789abcdef"), std::string::npos) << text;
      // With no system text to compare against here, reading the text back shows that it stands
      // for the right value.
      ASSERT_EQ(*ParseIpv6Address(text), address) << text;
    }
  }
}

#endif

}  // namespace
}  // namespace zorvik
