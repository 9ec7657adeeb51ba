#include "test_folder.hpp"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>

#include "data/data_folder.hpp"

namespace zorvik::testing {

TestFolder::TestFolder() {
  // Test processes run side by side, so the names come from a random source of each process's
  // own; a name another process holds is simply passed over.
  static std::mt19937_64 names{std::random_device{}()};
  static std::mutex names_lock;
  const auto base = std::filesystem::temp_directory_path();
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t name = 0;
    {
      const std::lock_guard lock(names_lock);
      name = names();
    }
    path_ = base / ("zorvik-test-" + std::to_string(name));
    if (std::filesystem::create_directory(path_, error) && !error) {
      return;
    }
  }
  throw std::runtime_error("cannot make a test folder in " + base.string() + ": " +
                           error.message());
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

std::string EmptyStatistics(std::string_view registry) {
  const std::string word(registry);
  return "2.3|" + word + "|20000101|0|19700101|20000101|+0000\n" + word + "|*|ipv4|*|0|summary\n";
}

void WriteDataFolder(const TestFolder& folder, const DataFiles& files) {
  folder.Write(kCountryFileName, files.countries);
  const std::string* registry_text[] = {&files.afrinic, &files.apnic, &files.arin, &files.lacnic,
                                        &files.ripencc};
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    // A file left empty is the whole statistics of a registry that has no records; an empty
    // file fails the load.
    const std::string& text = *registry_text[i];
    folder.Write(kRegistryFiles[i].file_name,
                 text.empty() ? EmptyStatistics(kRegistryFiles[i].word) : text);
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
