#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvik::fuzz {

// Fails the input when a property does not hold. A fuzz target stops the process, so that
// libFuzzer keeps the input (stop_on_failure.cpp); the replay of kept inputs in the tests
// throws instead, to name the file and go on with the others (replay_main.cpp).
void Require(bool holds, std::string_view property);

// The lines of `bytes` split the simple way: CR LF, a lone CR and a lone LF each end a line; a
// last line without a line end counts; a line end at the very end starts no further line.
std::vector<std::string_view> ReferenceLines(std::string_view bytes);

bool IsValidUtf8(std::string_view text);

// Whether `text` is exactly one JSON object (RFC 8259), with valid UTF-8 in its strings.
bool IsJsonObject(std::string_view text);

}  // namespace zorvik::fuzz
