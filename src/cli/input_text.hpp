#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "cli/query_text.hpp"

namespace zorvik {

// A line of standard input longer than this, its line end not counted, is not an address. It
// is never kept whole, so that any input is read in bounded memory, and its answer and its
// message show only its start.
inline constexpr std::size_t kLongestInputLine = 4096;
inline constexpr std::size_t kShownOfLongLine = 80;

struct LineTooLong {};

// Why an input is not an address, an AS number or a range.
using InputError = std::variant<QueryTextError, LineTooLong>;

// A short English description, such as "part 2 is above 255".
std::string Describe(const InputError& error);

}  // namespace zorvik
