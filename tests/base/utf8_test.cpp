#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace zorvik {
namespace {

TEST(Utf8Prefix, NeverEndsInsideACharacter) {
  const struct {
    std::string_view text;
    std::size_t most;
    std::string_view prefix;
  } cases[] = {
      {"abc", 3, "abc"},
      {"abc", 10, "abc"},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {"a\xC3\xA9", 2, "a"},                            // é, two bytes, cut after its first
      {"a\xC3\xA9z", 3, "a\xC3\xA9"},                   // cut right after it
      {"\xE6\x97\xA5\xE6\x9C\xAC", 5, "\xE6\x97\xA5"},  // 日本, cut inside the second
      {"\xE6\x97\xA5", 1, ""},                          // nothing whole fits
      {"a\xF0\x9F\x98\x80", 4, "a"},  // a four-byte character, cut before its last
      {"a\xF0\x9F\x98\x80", 2, "a"},  // and after its lead byte
      // Not UTF-8: four continuation bytes in a row belong to no character, so the cut stays.
      {"a\x80\x80\x80\x80\x80", 5, "a\x80\x80\x80\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8Prefix(c.text, c.most), c.prefix) << c.text << " at most " << c.most;
  }
}

}  // namespace
}  // namespace zorvik
