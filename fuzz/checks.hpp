#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvik::fuzz {

// Stops the run with a message when a property does not hold, so that libFuzzer keeps the input.
void Require(bool holds, std::string_view property);

// The lines of `bytes` split the simple way: CR LF, a lone CR and a lone LF each end a line; a
// last line without a line end counts; a line end at the very end starts no further line.
std::vector<std::string_view> ReferenceLines(std::string_view bytes);

bool IsValidUtf8(std::string_view text);

// Whether `text` is exactly one JSON object (RFC 8259), with valid UTF-8 in its strings.
bool IsJsonObject(std::string_view text);

}  // namespace zorvik::fuzz
