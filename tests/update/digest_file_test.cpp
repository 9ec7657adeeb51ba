/*
 * Runs DigestFor over two tables of digest file texts, asking for the digest of
 * delegated-apnic-latest throughout. The first table holds accepted layouts, which must all come
 * out as the same lower-case hex string. The second holds refused texts, each with a fragment that
 * the error's reason must contain.
 */
#include "update/digest_file.hpp"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

// The upper-case row is compared with this too, so DigestFor has to lower the hex digits it reads.
constexpr const char* kHex = "0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2";

TEST(DigestFile, ReadsEachPublishedForm) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"MD5 (delegated-apnic-latest) = 0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2\n", "BSD md5"},
      {"0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2  delegated-apnic-latest\n", "md5sum"},
      {"0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2 *delegated-apnic-latest\n", "md5sum, binary mode"},
      {"0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2\n", "bare digest"},
      {"0D41B9E7C1A5C7B4E2F3A6D8C9B0A1F2", "upper case, no line end"},
      {"\r\nMD5 (delegated-apnic-latest) = 0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2\r\n\r\n",
       "CR LF and blank lines"},
      {"MD5 (stats/apnic/delegated-apnic-latest) = 0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2\n",
       "a path for the name"},
      {"MD5 (delegated-apnic-20260213) = 0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2\n",
       "one digest under another name"},
      {"ffffffffffffffffffffffffffffffff  delegated-apnic-latest.asc\n"
       "0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2  delegated-apnic-latest\n",
       "several files"},
  };
  // In the last row the first line names delegated-apnic-latest.asc, which only begins with the
  // wanted name. Matching by prefix would give the digest of f's, so the whole name has to match.
  for (const auto& c : cases) {
    const auto digest = DigestFor(c.text, "delegated-apnic-latest");
    ASSERT_TRUE(digest.has_value()) << c.why << ": " << digest.error().reason;
    EXPECT_EQ(*digest, kHex) << c.why;
  }
}

// The near misses are a digest of 31 digits, one of 33, and one of 32 characters ending in g,
// which is no hex digit.
TEST(DigestFile, RefusesWhatIsNotADigestFile) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "empty"},
      {"\r\n\n", "empty"},
      {"<html><body>Not Found</body></html>\n", "not an MD5 digest file"},
      {"0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f  delegated-apnic-latest\n", "not an MD5 digest file"},
      {"0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2a\n", "not an MD5 digest file"},
      {"0d41b9e7c1a5c7b4e2f3a6d8c9b0a1fg\n", "not an MD5 digest file"},
      {"MD5 (delegated-apnic-latest) = \n", "not an MD5 digest file"},
      {"SHA256 (delegated-apnic-latest) = 0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2\n",
       "not an MD5 digest file"},
      {"ffffffffffffffffffffffffffffffff  a\n0d41b9e7c1a5c7b4e2f3a6d8c9b0a1f2  b\n",
       "lists several files but not delegated-apnic-latest"},
  };
  for (const auto& c : cases) {
    const auto digest = DigestFor(c.text, "delegated-apnic-latest");
    ASSERT_FALSE(digest.has_value()) << '"' << c.text << '"';
    // Looks for a fragment, so the reason may carry more detail around it.
    EXPECT_NE(digest.error().reason.find(c.reason), std::string::npos) << digest.error().reason;
  }
}

}  // namespace
}  // namespace zorvik
