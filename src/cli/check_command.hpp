#pragma once

#include <cstdio>
#include <filesystem>

#include "data/data_folder_choice.hpp"

namespace zorvik {

// Loads a data folder and reports on each file: lines, rows, skipped lines, and how much of
// the address space no block holds. Files cut off (fewer IPv4 records than their summary line
// says) and files that gave no row at all are named first. 0 when none is, and nothing was
// skipped; 1 otherwise; 2 when the folder cannot be loaded or the report cannot be written.
// The data folder and each registry file's date, for --version.
void PrintDataDates(const std::filesystem::path& folder, std::FILE* out);

// Each registry file's date, from its version line, is on its line of the report.
int CheckDataFolder(const DataFolderChoice& choice, std::FILE* out, std::FILE* err);

inline int CheckDataFolder(const std::filesystem::path& folder, std::FILE* out, std::FILE* err) {
  return CheckDataFolder({folder, DataFolderSource::kOption}, out, err);
}

}  // namespace zorvik
