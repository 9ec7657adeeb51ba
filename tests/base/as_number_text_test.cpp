/*
 * Runs ParseAsNumber over a table of texts, reading each one twice: with the prefix required and
 * with bare numbers allowed. An empty optional in a row means that the text must be refused in
 * that form.
 */
#include "base/as_number_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zorvik {
namespace {

struct AsNumberCase {
  std::string text;
  std::optional<std::uint32_t> prefixed_only;  // read with the prefix required
  std::optional<std::uint32_t> bare_allowed;
};

class AsNumberText : public ::testing::TestWithParam<AsNumberCase> {};

TEST_P(AsNumberText, ReadsAsThisNumberOrNot) {
  EXPECT_EQ(ParseAsNumber(GetParam().text), GetParam().prefixed_only);
  EXPECT_EQ(ParseAsNumber(GetParam().text, AsNumberForms::kBareAllowed), GetParam().bare_allowed);
}

// The bare "15169" and "4294967295" tell the two forms apart. The range is tested at both ends: 0
// and 4294967295 are read, 4294967296 is one too many for 32 bits, and the twenty nines exceed 64
// bits too, which would show up a parser that wraps around. The rest must fail in both forms,
// among them spaces, signs, a dotted number and a doubled prefix.
INSTANTIATE_TEST_SUITE_P(
    Forms, AsNumberText,
    ::testing::Values(AsNumberCase{"AS15169", 15169, 15169}, AsNumberCase{"as15169", 15169, 15169},
                      AsNumberCase{"As0", 0, 0}, AsNumberCase{"15169", std::nullopt, 15169},
                      AsNumberCase{"AS4294967295", 4294967295U, 4294967295U},
                      AsNumberCase{"4294967295", std::nullopt, 4294967295U},
                      AsNumberCase{"AS4294967296", std::nullopt, std::nullopt},
                      AsNumberCase{"AS99999999999999999999", std::nullopt, std::nullopt},
                      AsNumberCase{"AS", std::nullopt, std::nullopt},
                      AsNumberCase{"", std::nullopt, std::nullopt},
                      AsNumberCase{"AS 15169", std::nullopt, std::nullopt},
                      AsNumberCase{"AS15169 ", std::nullopt, std::nullopt},
                      AsNumberCase{"AS-1", std::nullopt, std::nullopt},
                      AsNumberCase{"+15169", std::nullopt, std::nullopt},
                      AsNumberCase{"AS1.10", std::nullopt, std::nullopt},
                      AsNumberCase{"ASAS1", std::nullopt, std::nullopt}));

}  // namespace
}  // namespace zorvik
