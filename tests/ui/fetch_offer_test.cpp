/*
 * Covers the offer to download registry files, from the decision to make it to the text shown
 * while it runs. The first test writes a complete data folder, damages it, loads it and passes the
 * resulting error with the folder to RegistryFilesToFetch. The message tests call the text
 * functions directly with made-up names and counts, so they need neither a load nor a network.
 */
#include "ui/fetch_offer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>
#include <vector>

#include "data/data_folder.hpp"
#include "data/load_data.hpp"
#include "test_folder.hpp"
#include "ui/window_text.hpp"

namespace zorvik {
namespace {

using testing::TestFolder;
using testing::WriteDataFolder;
using Names = std::vector<std::string_view>;

// The offer follows from the failure the load really gives, so each case spoils a whole data
// folder and loads it.
TEST(RegistryFilesToFetch, OfferedOnlyWhenRegistryFilesAreMissing) {
  // The names are captured by value because the returned function runs later, from the loop, when
  // the argument is gone. The views inside point at string literals, which outlive it.
  const auto remove = [](Names names) {
    return [names](const std::filesystem::path& folder) {
      for (const std::string_view name : names) {
        std::filesystem::remove(folder / name);
      }
    };
  };
  const struct {
    std::string_view name;
    std::function<void(const std::filesystem::path&)> spoil;
    // Compared as a whole, so order and count matter; an empty list means no offer.
    Names offered;
  } cases[] = {
      {"a first run: none of the five",
       remove({"delegated-afrinic-latest.vorn", "delegated-apnic-latest.vorn",
               "delegated-arin-latest.vorn", "delegated-lacnic-latest.vorn",
               "delegated-ripencc-latest.vorn"}),
       {"delegated-afrinic-latest.vorn", "delegated-apnic-latest.vorn",
        "delegated-arin-latest.vorn", "delegated-lacnic-latest.vorn",
        "delegated-ripencc-latest.vorn"}},
      // The load stops at ARIN's; RIPE NCC's is named too.
      {"two of them",
       remove({"delegated-arin-latest.vorn", "delegated-ripencc-latest.vorn"}),
       {"delegated-arin-latest.vorn", "delegated-ripencc-latest.vorn"}},
      // It ships with the program; no registry has it.
      {"the country file", remove({"cc.vorn"}), {}},
      {"the country file and a registry file",
       remove({"cc.vorn", "delegated-apnic-latest.vorn"}),
       {}},
      {"a folder in a registry file's place",
       [](const auto& folder) {
         // The file goes first, as a folder cannot be created under a name still in use.
         std::filesystem::remove(folder / "delegated-apnic-latest.vorn");
         std::filesystem::create_directory(folder / "delegated-apnic-latest.vorn");
       },
       {}},
      {"an HTML page as a registry file",
       [](const auto& folder) {
         // Opening the stream empties the file, so it is present with the wrong content, which
         // must not count as missing.
         std::ofstream(folder / "delegated-lacnic-latest.vorn") << "<html>404</html>\n";
       },
       {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // A new folder for each case keeps one case's damage out of the next.
    const TestFolder folder;
    WriteDataFolder(folder, {});
    test.spoil(folder.path());
    const auto data = LoadData(folder.path());
    // Stops here if the load succeeded, since there would be no error to read below.
    ASSERT_FALSE(data.has_value());
    EXPECT_EQ(RegistryFilesToFetch(data.error(), folder.path()), test.offered)
        << Describe(data.error());
  }
}

TEST(FetchOfferMessage, NamesTheMissingFilesAndTheFolderAndAsks) {
  const TestFolder folder;
  const std::u16string message = FetchOfferMessage(
      {"delegated-arin-latest.vorn", "delegated-ripencc-latest.vorn"}, folder.path());
  // The line breaks at both ends of the pattern show that the names stand on adjacent lines of
  // their own.
  EXPECT_NE(message.find(u"\n    delegated-arin-latest.vorn\n    delegated-ripencc-latest.vorn\n"),
            std::u16string::npos);
  EXPECT_NE(message.find(u"データフォルダー:\n    " + Utf8ToUtf16(PathText(folder.path()))),
            std::u16string::npos);
  EXPECT_TRUE(message.ends_with(u"今すぐインターネットから取得しますか？"));
}

TEST(FetchProgressMessage, NamesTheFileAndItsBytesAndTheTotalWhenKnown) {
  // With no file under way yet, the text speaks of connecting.
  EXPECT_EQ(FetchProgressMessage({}), u"レジストリのサーバーに接続しています...");
  EXPECT_EQ(FetchProgressMessage({"delegated-apnic-latest", 2, 1234567, 40000000}),
            u"delegated-apnic-latest を取得しています... (2/5)\n1,234,567 / 40,000,000 バイト");
  // A total of 0 stands for an unknown size: the slash and the second number are left out.
  EXPECT_EQ(FetchProgressMessage({"delegated-arin-extended-latest", 3, 512, 0}),
            u"delegated-arin-extended-latest を取得しています... (3/5)\n512 バイト");
}

}  // namespace
}  // namespace zorvik
