#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zorvik::testing {

// A fresh temporary folder, removed with everything in it when the object goes.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` exactly as given to the file `name` in this folder; returns its path.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// The six files of a data folder, each given as its bytes.
struct DataFiles {
  std::string countries = "Japan\tJP\r\n";
  std::string afrinic;
  std::string apnic;
  std::string arin;
  std::string lacnic;
  std::string ripencc;
};
// Writes the six files; a registry file left empty gets the version and summary lines of a
// registry with no records.
void WriteDataFolder(const TestFolder& folder, const DataFiles& files);

// The statistics of a registry that has no records: its version line and IPv4 summary.
std::string EmptyStatistics(std::string_view registry);

// The registries' real statistics, if this machine has them (empty path otherwise).
std::filesystem::path SharedStatistics(std::string_view day);

}  // namespace zorvik::testing
