#pragma once

#include <string>
#include <string_view>

namespace zorvik {

// Appends `text` as a JSON string, quotes included. Control characters, quotes and
// backslashes are escaped; bytes that are not valid UTF-8 become U+FFFD, so the result is
// valid JSON whatever the input holds.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace zorvik
