#pragma once

#include <string>
#include <string_view>

namespace zorvik {

// Appends `text` as one field of a tab-separated line: a TAB, line feed, carriage return or
// backslash becomes \t, \n, \r or \\, and every other control byte \xNN (two lowercase hex
// digits), so that a field never splits the line. Other bytes are kept as they are.
void AppendTsvField(std::string& out, std::string_view text);

}  // namespace zorvik
