#include "cli/tsv_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zorvik {
namespace {

TEST(TsvField, EscapesWhatWouldSplitTheLineOrBeMisread) {
  const struct {
    std::string_view text;
    std::string_view field;
  } cases[] = {
      {"8.8.8.8", "8.8.8.8"},
      {"", ""},
      {"8.8.8.8\t1.1.1.1", "8.8.8.8\\t1.1.1.1"},
      {"a\nb\rc", "a\\nb\\rc"},
      {"back\\slash", "back\\\\slash"},
      {"\\t", "\\\\t"},  // an escape in the input stays readable as the input
      {std::string_view("nul\0end", 7), "nul\\x00end"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      {"日本 \x80\xff", "日本 \x80\xff"},  // other bytes as they are, valid UTF-8 or not
  };
  for (const auto& c : cases) {
    // Appended after what the line holds already.
    std::string out = "x";
    AppendTsvField(out, c.text);
    std::string expected = "x";
    expected += c.field;
    EXPECT_EQ(out, expected) << c.text;
  }
}

}  // namespace
}  // namespace zorvik
