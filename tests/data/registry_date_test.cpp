/*
 * Checks that RegistryDate turns a version line's end date, or failing that its serial, into a
 * dashed date, and gives an empty string when neither can be used.
 */
#include "data/registry_date.hpp"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

TEST(RegistryDate, FromTheVersionLineEndDateElseSerial) {
  struct Case {
    const char* text;
    const char* date;
  };
  // In the first row the end date 20260213 wins over the later serial 20260214.
  const Case cases[] = {
      {"2|apnic|20260214|84201|19830613|20260213|+1000\n", "2026-02-13"},
      {"# "
       "comment\n\n2.3|ripencc|20140630|5|19830705|20140629|+0100\r\nripencc|*|ipv4|*|1|summary\n",
       "2014-06-29"},
      {"2|afrinic|20260213|9593|00000000|00000000|00000\n", "2026-02-13"},  // no end date
      {"2|arin|x|1|y|z|+0000\n", ""},
      {"arin|US|ipv4|8.0.0.0|16777216|19921201|allocated\n", ""},  // no version line first
      {"", ""},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(RegistryDate(test.text), test.date) << test.text;
  }
}

}  // namespace
}  // namespace zorvik
