#pragma once

#include <array>
#include <filesystem>

#include "base/expected.hpp"
#include "data/block_table.hpp"
#include "data/country_table.hpp"
#include "data/data_folder.hpp"
#include "data/file_report.hpp"
#include "data/load_error.hpp"
#include "data/registry_file.hpp"

namespace zorvik {

// Both tables, filled from a data folder, and what each file gave.
struct LoadedData {
  CountryTable countries;
  BlockTable blocks;
  FileReport country_report;
  std::array<FileReport, kRegistryFiles.size()> registry_reports;
};

// Reads the country file and then the five registry files, in their fixed order, from `folder`.
// Any file that is missing or cannot be read fails the whole load. The registry files are
// read as `options` say; the result is the same whatever they are.
Expected<LoadedData, LoadError> LoadData(const std::filesystem::path& folder,
                                         const LoadOptions& options = {});

}  // namespace zorvik
