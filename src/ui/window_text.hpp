#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zorvik {

// The windows show UTF-16 text (QString, the wide Windows calls); the core's texts are UTF-8.
// Each byte that is not part of a well-formed character becomes U+FFFD, so that a stray byte
// in a path cannot hide the rest.
std::u16string Utf8ToUtf16(std::string_view text);

// A path as the user knows it: absolute, without "." or "..", in the system's own separators.
std::u16string FullPathText(const std::filesystem::path& path);

// A count with its digits in groups of three, as Japanese Windows writes numbers: "1,234,567".
std::u16string GroupedNumber(std::uint64_t number);

}  // namespace zorvik
