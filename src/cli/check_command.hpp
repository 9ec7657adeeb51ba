#pragma once

#include <cstdio>
#include <filesystem>

namespace zorvik {

// Loads a data folder and reports on each file: lines, rows, skipped lines, and how much of
// the address space no block holds. Files that gave no row at all are named first.
// 0 when nothing was skipped and every registry file gave rows, 1 otherwise, 2 when the folder
// cannot be loaded.
int CheckDataFolder(const std::filesystem::path& folder, std::FILE* out, std::FILE* err);

}  // namespace zorvik
