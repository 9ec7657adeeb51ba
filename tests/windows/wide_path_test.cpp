// File names outside the ANSI code page: Windows opens them only by their wide-character form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/data_folder.hpp"
#include "data/file_access.hpp"
#include "lookup/address_database.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::TestFolder;
using testing::WriteDataFolder;

std::filesystem::path Utf8Path(std::string_view text) {
  // Building from char8_t fixes the decoding to UTF-8, independent of the code page the tests run
  // under.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Code page 932 has no é and 1252 no katakana: neither holds this name whole.
const std::filesystem::path kWideName = Utf8Path("データ café");

TEST(WidePath, DataFolderUnderAJapaneseNameLoads) {
  const TestFolder outer;
  // The data files are written under the staging folder's own path and then copied, so the load is
  // what first has to open files by the wide name.
  const TestFolder staging;
  DataFiles files;
  files.countries = "\xef\xbb\xbf日本\tJP\r\n";
  files.apnic = "apnic|JP|ipv4|125.58.192.0|8192|20050101|allocated\n";
  WriteDataFolder(staging, files);
  const auto folder = outer.path() / kWideName;
  // The copy creates the target folder itself, since its parent already exists.
  std::filesystem::copy(staging.path(), folder);

  const auto database = OpenAddressDatabase(folder);
  ASSERT_TRUE(database.has_value()) << Describe(database.error());
  const auto answer = LookupAddressText(*database, "125.58.193.3");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->name, "日本");
}

TEST(WidePath, ErrorNamesTheFileInUtf8) {
  const TestFolder outer;
  const auto folder = outer.path() / kWideName;
  // The folder exists but is empty, so the error must name the missing country file, not the
  // folder.
  std::filesystem::create_directory(folder);
  const auto database = OpenAddressDatabase(folder);
  ASSERT_FALSE(database.has_value());
  const std::string text = Describe(database.error());
  // The expected text is UTF-8, so a path converted through the ANSI code page on its way into the
  // message would not match.
  EXPECT_NE(text.find("データ café\\cc.vorn: No such file or directory"), std::string::npos)
      << text;
}

TEST(WidePath, ExecutableFolderHoldsTheRunningProgram) {
  const auto folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  // Finding the test executable itself shows that the folder is that of the running program,
  // whatever the current directory.
  EXPECT_TRUE(std::filesystem::exists(folder / "zorvik_tests.exe")) << folder.string();
}

}  // namespace
}  // namespace zorvik
