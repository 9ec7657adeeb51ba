/*
 * Checks the loading of a whole data folder, made of the country file and the five registry files.
 * The tests write a complete set with WriteDataFolder, damage it where the case needs that, and
 * call LoadData. The result is either all the data, with one report for each file, or an error
 * that holds the path and the reason of the file that failed.
 */
#include "data/load_data.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::TestFolder;
using testing::WriteDataFolder;

TEST(LoadData, FillsRowsInRegistryOrderWithOneRunningRowNumber) {
  const TestFolder folder;
  DataFiles files;
  files.afrinic = "afrinic|ZA|ipv4|41.0.0.0|256|20080101|allocated\n";
  // Only a version line and a summary: two lines and no row.
  files.apnic = "2|apnic|20260213|0|19830613|20260212|+1000\napnic|*|ipv4|*|0|summary\n";
  files.arin = "arin|US|ipv4|8.0.0.0|256|19921201|allocated\narin|CA|ipv4|24.0.0.0|256|1\n";
  files.lacnic = "";
  files.ripencc = "ripencc|NL|ipv4|193.0.0.0|256|19930901|allocated\n";
  WriteDataFolder(folder, files);

  const auto data = LoadData(folder.path());
  ASSERT_TRUE(data.has_value()) << Describe(data.error());
  const auto& rows = data->blocks.rows;
  ASSERT_EQ(rows.size(), 4U);
  // The rows follow the order of the registries, and within one registry the order of its lines.
  // Positions 1 and 3 are absent from the list because apnic and lacnic give no rows here.
  const std::string_view codes[] = {"ZA", "US", "CA", "NL"};
  const std::uint8_t registries[] = {0, 2, 2, 4};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(data->blocks.CodeOf(rows[i]), codes[i]);
    EXPECT_EQ(rows[i].registry, registries[i]);
  }
  EXPECT_EQ(data->registry_reports[1].lines, 2U);
  EXPECT_EQ(data->registry_reports[1].rows, 0U);
  EXPECT_EQ(data->registry_reports[3].lines, 2U);
  EXPECT_EQ(data->country_report.rows, 1U);
}

class MissingFile : public ::testing::TestWithParam<std::string_view> {};

TEST_P(MissingFile, FailsTheWholeLoadNamingTheFile) {
  const TestFolder folder;
  WriteDataFolder(folder, {});
  // The set is complete before this, so the removed file is the only possible cause of the error.
  std::filesystem::remove(folder.path() / GetParam());
  const auto data = LoadData(folder.path());
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(data.error().path, folder.path() / GetParam());
  // This is the system's own text for a missing file, so the comparison depends on how the
  // platform words it.
  EXPECT_EQ(data.error().reason, "No such file or directory");
  EXPECT_NE(Describe(data.error()).find(std::string(GetParam())), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EachOfTheSix, MissingFile,
                         ::testing::Values("cc.vorn", "delegated-afrinic-latest.vorn",
                                           "delegated-apnic-latest.vorn",
                                           "delegated-arin-latest.vorn",
                                           "delegated-lacnic-latest.vorn",
                                           "delegated-ripencc-latest.vorn"));

TEST(LoadData, AFolderInPlaceOfAFileIsAnError) {
  const TestFolder folder;
  WriteDataFolder(folder, {});
  std::filesystem::remove(folder.path() / "delegated-arin-latest.vorn");
  // On Linux a folder can be opened for reading like a file and fails only when it is read, so a
  // successful open does not prove that there is a file.
  std::filesystem::create_directory(folder.path() / "delegated-arin-latest.vorn");
  const auto data = LoadData(folder.path());
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(data.error().path.filename(), "delegated-arin-latest.vorn");
  EXPECT_EQ(data.error().reason, "is a folder, not a file");
}

TEST(LoadData, KeepsEveryRowWhateverTheirNumber) {
  const TestFolder folder;
  DataFiles files;
  for (std::uint32_t i = 0; i < 120000; ++i) {
    files.ripencc += "ripencc|NL|ipv4|" + std::to_string(10 + (i >> 16)) + "." +
                     std::to_string((i >> 8) & 255) + "." + std::to_string(i & 255) + ".0|256\n";
  }
  WriteDataFolder(folder, files);
  const auto data = LoadData(folder.path());
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->blocks.rows.size(), 120000U);
}

}  // namespace
}  // namespace zorvik
