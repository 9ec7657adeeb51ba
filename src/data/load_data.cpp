#include "data/load_data.hpp"

#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zorvik {
namespace {

// One registry file, read into a table of its own.
struct RegistryPart {
  BlockTable table;
  std::optional<Expected<FileReport, LoadError>> report;
};

void LoadPart(const std::filesystem::path& folder, std::size_t registry, RegistryPart& part) {
  part.report = LoadRegistryFile(folder / kRegistryFiles[registry].file_name, registry, part.table);
}

// Reads the five registry files side by side, one thread each, falling back to one after
// another where threads are not to be had.
void LoadParts(const std::filesystem::path& folder,
               std::array<RegistryPart, kRegistryFiles.size()>& parts) {
  std::vector<std::thread> threads;
  if (std::thread::hardware_concurrency() > 1) {
    try {
      for (std::size_t registry = 1; registry < parts.size(); ++registry) {
        threads.emplace_back(LoadPart, std::cref(folder), registry, std::ref(parts[registry]));
      }
    } catch (const std::system_error&) {
      // Too few resources for more threads: the files without one are read below.
    }
  }
  for (std::size_t registry = threads.size() + 1; registry < parts.size(); ++registry) {
    LoadPart(folder, registry, parts[registry]);
  }
  LoadPart(folder, 0, parts[0]);
  for (std::thread& thread : threads) {
    thread.join();
  }
}

}  // namespace

Expected<LoadedData, LoadError> LoadData(const std::filesystem::path& folder) {
  LoadedData data;
  auto countries = LoadCountryTable(folder / kCountryFileName);
  if (!countries) {
    return countries.error();
  }
  data.countries = std::move(countries->table);
  data.country_report = std::move(countries->report);

  std::array<RegistryPart, kRegistryFiles.size()> parts;
  LoadParts(folder, parts);
  // Joined in the fixed order, the table is the same as if the files were read one by one.
  std::size_t rows = 0;
  for (const RegistryPart& part : parts) {
    rows += part.table.rows.size();
  }
  data.blocks.rows.reserve(rows);
  for (std::size_t registry = 0; registry < parts.size(); ++registry) {
    if (!*parts[registry].report) {
      return parts[registry].report->error();
    }
    data.registry_reports[registry] = std::move(*parts[registry].report).value();
    AppendBlocks(data.blocks, parts[registry].table);
    parts[registry].table = {};
  }
  return data;
}

}  // namespace zorvik
