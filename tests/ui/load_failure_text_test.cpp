/*
 * Checks the text that tells a user why the data could not be loaded, and the helpers that build
 * such text. The main test runs a table of cases: each damages one file of a fresh, complete data
 * folder, loads the folder through a relative path, then compares the failure's kind and parts of
 * its message. Two further tests cover a failure with a line number and one with only the system's
 * own words. The last two pin the UTF-8 conversion and the digit grouping.
 */
#include "ui/load_failure_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "data/data_folder.hpp"
#include "data/load_data.hpp"
#include "data/registry_check.hpp"
#include "test_folder.hpp"
#include "ui/window_text.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorvik {
namespace {

using testing::TestFolder;
using testing::WriteDataFolder;

bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

// Replaces whatever the file held. Binary mode keeps \r\n as written; text mode on Windows would
// turn it into \r\r\n.
void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Makes a message printable in a test log by putting '?' for each unit from 0x80 up. "行: 3"
// becomes "?: 3", and a surrogate pair becomes two marks.
std::string Utf8(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return bytes;
}

// Failures made as a user meets them, each in a data folder of its own, and what the window's
// box says of them.
TEST(LoadFailureMessage, SaysInJapaneseWhatFailedWithTheFilesFullPath) {
  const struct Case {
    std::string_view name;
    std::string_view file;
    // Receives the full path of `file`, not the folder.
    std::function<void(const std::filesystem::path&)> spoil;
    LoadFailureKind kind;
    std::u16string_view says;
    // Set for the case that takes away read permission, which does not stop every user or system
    // from reading.
    bool needs_permission_bits = false;
  } cases[] = {
      {"missing registry file", "delegated-arin-latest.vorn",
       [](const auto& path) { std::filesystem::remove(path); }, LoadFailureKind::kNotFound,
       u"ファイルが見つかりません。"},
      {"missing country file", kCountryFileName,
       [](const auto& path) { std::filesystem::remove(path); }, LoadFailureKind::kNotFound,
       u"ファイルが見つかりません。"},
      {"unreadable file", "delegated-lacnic-latest.vorn",
       [](const auto& path) { std::filesystem::permissions(path, std::filesystem::perms::none); },
       LoadFailureKind::kNoPermission, u"読み取る権限がありません", true},
      {"folder in a file's place", "delegated-ripencc-latest.vorn",
       [](const auto& path) {
         // The name must be free before a folder can take it.
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       LoadFailureKind::kFolder, u"ファイルではなくフォルダーです。"},
      {"HTML page as a registry file", "delegated-apnic-latest.vorn",
       [](const auto& path) {
         WriteFile(path, "<!DOCTYPE html>\r\n<html><body>404 Not Found</body></html>\r\n");
       },
       LoadFailureKind::kNotRegistryFile, u"APNIC の統計ファイルではありません。"},
      {"another registry's file", "delegated-afrinic-latest.vorn",
       [](const auto& path) { WriteFile(path, testing::EmptyStatistics("ripencc")); },
       LoadFailureKind::kNotRegistryFile, u"AFRINIC の統計ファイルではありません。"},
      {"country file without a name", kCountryFileName,
       [](const auto& path) { WriteFile(path, "Japan JP\r\n"); }, LoadFailureKind::kNoCountryNames,
       u"国名が1つも含まれていません。"},
#ifndef _WIN32
      {"FIFO in a file's place", "delegated-arin-latest.vorn",
       [](const auto& path) {
         // mkfifo fails with EEXIST while the regular file is still there.
         std::filesystem::remove(path);
         // A failed ASSERT leaves only this lambda, so the loop would still go on to the load.
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
       },
       LoadFailureKind::kNotRegularFile, u"通常のファイルではありません"},
#endif
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
#ifdef _WIN32
    if (test.needs_permission_bits) {
      continue;  // no permission bit stops the owner reading a file
    }
#else
    if (test.needs_permission_bits && geteuid() == 0) {
      continue;  // root reads whatever the bits say
    }
#endif
    const TestFolder folder;
    WriteDataFolder(folder, {});
    // Built from the folder's own path, because the message is expected to show this one and not
    // the relative path given to LoadData.
    const std::filesystem::path path = folder.path() / test.file;
    test.spoil(path);
    // The folder as a user might name it, relative to the working folder: the box names the
    // file in full all the same. (There is none from another drive's folder on Windows.)
    std::filesystem::path relative = std::filesystem::relative(folder.path());
    if (relative.empty()) {
      relative = folder.path();
    }

    const auto data = LoadData(relative);
    ASSERT_FALSE(data.has_value());
    // The kind is checked apart from the words, since two cases share a kind but differ in the
    // registry named.
    EXPECT_EQ(data.error().kind, test.kind) << Describe(data.error());
    const std::u16string message = LoadFailureMessage(data.error());
    EXPECT_TRUE(message.starts_with(u"データを読み込めませんでした。\n")) << Utf8(message);
    EXPECT_TRUE(Contains(message, test.says)) << Utf8(message);
    EXPECT_TRUE(Contains(message, u"ファイル: " + FullPathText(path))) << Utf8(message);
    // These failures concern a file as a whole, so no line may be given.
    EXPECT_FALSE(Contains(message, u"行:")) << Utf8(message);
  }
}

TEST(LoadFailureMessage, GivesTheLineWhenTheFailureHasOne) {
  const TestFolder folder;
  const auto path = folder.Write("delegated-lacnic-latest.vorn",
                                 "# comments first\n\nlacnic|BR|ipv4|200.0.0.0|65536|19980101|x\n");
  const auto check = CheckRegistryFile(path, 3);
  ASSERT_FALSE(check.has_value());
  EXPECT_EQ(check.error().kind, LoadFailureKind::kNotRegistryFile);
  const std::u16string message = LoadFailureMessage(check.error());
  // The line number comes last, with nothing after it.
  EXPECT_TRUE(message.ends_with(u"\n行: 3")) << Utf8(message);
  EXPECT_TRUE(Contains(message, u"LACNIC の統計ファイルではありません。")) << Utf8(message);
}

TEST(LoadFailureMessage, KeepsTheSystemsWordsWhereJapaneseCannotSayWhatHappened) {
  // Built by hand, so the test need not make a load run out of memory.
  const LoadError error{"/data/cc.vorn", 0, "cannot be loaded: std::bad_alloc",
                        LoadFailureKind::kOther};
  const std::u16string message = LoadFailureMessage(error);
  EXPECT_TRUE(Contains(message, u"cannot be loaded: std::bad_alloc")) << Utf8(message);
}

TEST(WindowText, TurnsUtf8IntoUtf16AndMarksWhatIsNotUtf8) {
  EXPECT_EQ(Utf8ToUtf16("IPｱﾄﾞﾚｽ"), u"IPｱﾄﾞﾚｽ");
  // The four bytes give one character, held as the pair D83D DE00; the "!" shows that decoding
  // resumes right after them.
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80!"), u"\U0001F600!");  // beyond U+FFFF: a pair
  // A cut-off character and a byte that never starts one: a mark for each byte.
  EXPECT_EQ(Utf8ToUtf16("a\xE3\x81z\xFF"), u"a\uFFFD\uFFFDz\uFFFD");
}

TEST(WindowText, GroupsDigitsInThrees) {
  // Zero still gives a digit. 999 and 1000 lie on either side of the first comma, and 40123456
  // starts with a group of two.
  EXPECT_EQ(GroupedNumber(0), u"0");
  EXPECT_EQ(GroupedNumber(999), u"999");
  EXPECT_EQ(GroupedNumber(1000), u"1,000");
  EXPECT_EQ(GroupedNumber(40123456), u"40,123,456");
}

}  // namespace
}  // namespace zorvik
