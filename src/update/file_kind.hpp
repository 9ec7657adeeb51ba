#pragma once

#include <filesystem>
#include <string_view>

namespace zorvik {

// What a directory entry is, as a message names it: "a folder", "a FIFO", "a device", ...
std::string_view FileKind(std::filesystem::file_type type);

}  // namespace zorvik
