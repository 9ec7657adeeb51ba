#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvik::testing {

// The decoded lines of a data file holding `bytes`, read as the loaders read them; a file that
// cannot be read is a test failure and gives no lines.
std::vector<std::string> DecodedLines(std::string_view bytes);

}  // namespace zorvik::testing
