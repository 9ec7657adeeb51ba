#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zorvik {

// The date of a registry's statistics, from its version line (the first line that is neither
// empty nor a comment): its end date, else its serial where that is a date, as YYYY-MM-DD.
// Empty when the text has no such line or it carries no date. The dates sort as the data's age.
std::string RegistryDate(std::string_view text);

// The same for a file, read from its start only; empty when it cannot be read.
std::string RegistryFileDate(const std::filesystem::path& path);

}  // namespace zorvik
