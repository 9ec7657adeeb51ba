#include "data/load_data.hpp"

#include <utility>

namespace zorvik {

Expected<LoadedData, LoadError> LoadData(const std::filesystem::path& folder) {
  LoadedData data;
  auto countries = LoadCountryTable(folder / kCountryFileName);
  if (!countries) {
    return countries.error();
  }
  data.countries = std::move(countries->table);
  data.country_report = std::move(countries->report);
  for (std::size_t registry = 0; registry < kRegistryFiles.size(); ++registry) {
    auto report =
        LoadRegistryFile(folder / kRegistryFiles[registry].file_name, registry, data.blocks);
    if (!report) {
      return report.error();
    }
    data.registry_reports[registry] = std::move(report).value();
  }
  return data;
}

}  // namespace zorvik
