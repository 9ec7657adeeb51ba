/*
 * Checks the MD5 code in two steps. Known digests first pin down Md5Hex on whole texts; then
 * Md5Hex serves as the yardstick for an Md5 object fed the same text piece by piece through Update
 * and Finish.
 */
#include "update/md5.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zorvik {
namespace {

TEST(Md5, GivesTheReferenceDigests) {
  // The test suite of RFC 1321.
  const struct {
    std::string text;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {std::string(80, '1').replace(0, 80,
                                    "1234567890123456789012345678901234567890"
                                    "1234567890123456789012345678901234567890"),
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Md5Hex(c.text), c.hex) << '"' << c.text << '"';
  }
}

// MD5 appends at least 9 bytes, a marker and an 8-byte length. So 55 bytes still fit one 64-byte
// block while 56 need a second, and likewise 119 fit two while 120 need a third.
TEST(Md5, PiecesGiveTheDigestOfTheWhole) {
  // Lengths around the 56-byte padding limit and the 64-byte block, fed in uneven pieces.
  for (const std::size_t length : {55U, 56U, 63U, 64U, 65U, 119U, 120U, 1000U}) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      // Steps through the alphabet by 7: a, h, o, v, c and so on. Byte 64 is g where byte 0 is a,
      // so blocks taken in the wrong order would show.
      text += static_cast<char>('a' + i * 7 % 26);
    }
    for (const std::size_t piece : {1U, 3U, 63U, 64U, 100U}) {
      Md5 md5;
      for (std::size_t at = 0; at < text.size(); at += piece) {
        md5.Update(std::string_view(text).substr(at, piece));
      }
      EXPECT_EQ(ToHex(md5.Finish()), Md5Hex(text)) << length << " in pieces of " << piece;
    }
  }
  EXPECT_EQ(Md5Hex(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

}  // namespace
}  // namespace zorvik
