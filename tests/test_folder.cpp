#include "test_folder.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "data/data_folder.hpp"

namespace zorvik::testing {

TestFolder::TestFolder() {
  static std::atomic<int> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("zorvik-test-" + std::to_string(std::rand()) + "-" + std::to_string(++counter));
    if (std::filesystem::create_directory(path_)) {
      return;
    }
  }
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TestFolder::Write(std::string_view name, std::string_view bytes) const {
  const auto file = path_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write test file " + file.string());
  }
  return file;
}

void WriteDataFolder(const TestFolder& folder, const DataFiles& files) {
  folder.Write(kCountryFileName, files.countries);
  const std::string* registry_text[] = {&files.afrinic, &files.apnic, &files.arin, &files.lacnic,
                                        &files.ripencc};
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    folder.Write(kRegistryFiles[i].file_name, *registry_text[i]);
  }
}

std::filesystem::path SharedStatistics(std::string_view day) {
  const char* from_environment = std::getenv("ZORVIK_SHARED_RIR");
  const std::filesystem::path root =
      from_environment != nullptr ? from_environment : ZORVIK_SHARED_RIR;
  const auto folder = root / day;
  std::error_code error;
  return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path{};
}

}  // namespace zorvik::testing
