/*
 * Fills the country table, then the block table, from one folder and keeps a report on each file.
 * A step that fails ends the load, and its error is passed on as it is. Standard exceptions thrown
 * on the way become the same error type, so the caller has one kind of failure to handle.
 */
#include "data/load_data.hpp"

#include <exception>
#include <string>
#include <utility>

namespace zorvik {

namespace {

Expected<LoadedData, LoadError> LoadFolder(const std::filesystem::path& folder,
                                           const LoadOptions& options) {
  LoadedData data;
  auto countries = LoadCountryTable(folder / kCountryFileName);
  if (!countries) {
    return Unexpected(countries.error());
  }
  data.countries = std::move(countries->table);
  data.country_report = std::move(countries->report);

  std::array<RegistryFileToLoad, kRegistryFiles.size()> sources;
  for (std::size_t registry = 0; registry < sources.size(); ++registry) {
    sources[registry] = {folder / kRegistryFiles[registry].file_name, registry};
  }
  auto reports = LoadRegistryFiles(sources, data.blocks, options);
  if (!reports) {
    return Unexpected(reports.error());
  }
  // The target has a fixed size, so there must be no more reports than registry files.
  std::move(reports->begin(), reports->end(), data.registry_reports.begin());
  return data;
}

}  // namespace

Expected<LoadedData, LoadError> LoadData(const std::filesystem::path& folder,
                                         const LoadOptions& options) {
  try {
    return LoadFolder(folder, options);
  } catch (const std::exception& error) {
    return Unexpected(LoadError{folder, 0, std::string("cannot be loaded: ") + error.what()});
  }
}

}  // namespace zorvik
