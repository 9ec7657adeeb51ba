#include "base/translation.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zorvik {
namespace {

// gettext passes over LANGUAGE in the C locale, not in C.UTF-8; English may have a catalogue of
// its own.
TEST(TranslationTest, OnlyTheCLocaleAsksForNoTranslation) {
  struct Case {
    const char* locale;
    const char* language;
    bool asks;
  };
  const Case cases[] = {
      {"", "", false},           {"", "ja", false},         {"C", "ja", false},
      {"POSIX", "ja", false},    {"C.UTF-8", "", false},    {"C.utf8", "", false},
      {"C.UTF-8", "ja", true},   {"C.utf8", "ja:en", true}, {"ja_JP.UTF-8", "", true},
      {"en_US.UTF-8", "", true}, {"Ja_JP", "", true},       {"CC", "", true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.locale) + " LANGUAGE=" + test.language);
    EXPECT_EQ(AsksForTranslatedMessages(test.locale, test.language), test.asks);
  }
}

}  // namespace
}  // namespace zorvik
