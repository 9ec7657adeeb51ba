// Data files as a user may meet them broken: each gives a clear error naming the file and the
// reason, or loads with the documented skips, never a crash or a silently wrong table.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "code_page.hpp"
#include "data/block_table.hpp"
#include "data/country_table.hpp"
#include "data/data_folder.hpp"
#include "data/file_access.hpp"
#include "data/load_data.hpp"
#include "data/registry_file.hpp"
#include "lookup/address_database.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::TestFolder;
using testing::WriteDataFolder;

constexpr std::string_view kApnicFile = "delegated-apnic-latest.vorn";
constexpr std::size_t kApnic = 1;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string Noise(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(random() & 0xFF);
  }
  return bytes;
}

Expected<FileReport, LoadError> LoadApnic(const TestFolder& folder, std::string_view bytes,
                                          BlockTable& table) {
  return LoadRegistryFile(folder.Write(kApnicFile, bytes), kApnic, table);
}

class EachDataFile : public ::testing::TestWithParam<std::string_view> {};

INSTANTIATE_TEST_SUITE_P(AllSix, EachDataFile,
                         ::testing::Values("cc.vorn", "delegated-afrinic-latest.vorn",
                                           "delegated-apnic-latest.vorn",
                                           "delegated-arin-latest.vorn",
                                           "delegated-lacnic-latest.vorn",
                                           "delegated-ripencc-latest.vorn"));

TEST_P(EachDataFile, AFolderInItsPlaceFailsTheLoadNamingIt) {
  const TestFolder folder;
  WriteDataFolder(folder, {});
  const auto path = folder.path() / GetParam();
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  const auto data = LoadData(folder.path());
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(Describe(data.error()), path.string() + ": is a folder, not a file");
}

TEST_P(EachDataFile, AFileWithoutReadPermissionFailsTheLoadNamingIt) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no permission bit that stops the owner reading a file";
#else
  if (geteuid() == 0) {
    GTEST_SKIP() << "running as root, where permission bits do not stop reading";
  }
#endif
  const TestFolder folder;
  WriteDataFolder(folder, {});
  const auto path = folder.path() / GetParam();
  std::filesystem::permissions(path, std::filesystem::perms::none);
  const auto data = LoadData(folder.path());
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(Describe(data.error()), path.string() + ": Permission denied");
}

// What a failed download or a wrong copy leaves under a data file's name: the load fails,
// naming the file, instead of leaving a registry or every name out of the answers.
TEST_P(EachDataFile, AFileWithoutItsKindOfLineFailsTheLoadNamingIt) {
  const bool countries = GetParam() == kCountryFileName;
  std::string noise = Noise(std::size_t{1} << 20, 6);
  if (countries) {
    std::erase(noise, '\t');  // noise with a TAB would make rows of the country file
  }
  const std::string contents[] = {
      "", "\r\n\r\n", "<!DOCTYPE html>\r\n<html><body>404 Not Found</body></html>\r\n", noise,
      // Another registry's statistics.
      GetParam() == "delegated-apnic-latest.vorn"
          ? "2|ripencc|20260213|1|19830101|20260213|+0000\nripencc|NL|ipv4|193.0.0.0|256|1|x\n"
          : "2|apnic|20260213|1|19830101|20260213|+1000\napnic|JP|ipv4|1.0.0.0|256|1|x\n"};
  for (const std::string& content : contents) {
    const TestFolder folder;
    WriteDataFolder(folder, {});
    const auto path = folder.Write(GetParam(), content);
    const auto data = LoadData(folder.path());
    ASSERT_FALSE(data.has_value()) << content.substr(0, 40);
    EXPECT_EQ(data.error().path, path);
    if (!countries) {
      const std::string_view word = GetParam().substr(10, GetParam().find('-', 10) - 10);
      EXPECT_EQ(data.error().reason, "holds no statistics of " + std::string(word));
    }
  }
}

// Noise holding TABs gives the country file rows; the load counts every line.
TEST(BadDataFile, CountryFileOfNoiseLoadsWithEveryLineCounted) {
  const TestFolder folder;
  WriteDataFolder(folder, {});
  folder.Write(kCountryFileName, Noise(std::size_t{1} << 20, 6));
  const auto data = LoadData(folder.path());
  ASSERT_TRUE(data.has_value()) << Describe(data.error());
  const FileReport& report = data->country_report;
  EXPECT_GT(report.lines, 1000U);
  EXPECT_EQ(report.rows + report.skipped_count, report.lines);
  EXPECT_EQ(report.rows, data->countries.rows.size());
}

#ifndef _WIN32
// Only regular files are read: anything else is refused at once, by name, before it can block
// the load or fill the memory.
TEST_P(EachDataFile, AnythingButARegularFileIsRefusedAtOnce) {
  const struct {
    const char* kind;
    std::string reason;
  } cases[] = {
      {"fifo", "is a FIFO, not a regular file"},
      {"/dev/zero", "is a device, not a regular file"},
      {"/dev/urandom", "is a device, not a regular file"},
      {"socket", "is a socket, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const TestFolder folder;
    WriteDataFolder(folder, {});
    const auto path = folder.path() / GetParam();
    std::filesystem::remove(path);
    const std::string_view kind = c.kind;
    if (kind == "fifo") {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "socket") {
      const int s = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string name = path.string();
      if (name.size() >= sizeof address.sun_path) {
        close(s);
        continue;  // too long a path for a socket here
      }
      name.copy(address.sun_path, name.size());
      ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      close(s);
    } else {
      std::filesystem::create_symlink(kind, path);
    }
    const auto data = LoadData(folder.path());
    ASSERT_FALSE(data.has_value());
    EXPECT_EQ(Describe(data.error()), path.string() + ": " + c.reason);
  }
}
#endif

// A file too large to be a data file is refused without reading it; a sparse one costs no disk.
TEST_P(EachDataFile, AFileOverTheLargestSizeIsRefused) {
  const TestFolder folder;
  WriteDataFolder(folder, {});
  const auto path = folder.path() / GetParam();
  std::filesystem::resize_file(path, kLargestDataFile + 1);
  const auto data = LoadData(folder.path());
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(Describe(data.error()),
            path.string() + ": is larger than 256 MiB, too large for a data file");
}

TEST(BadDataFile, DataFolderThatIsAFileFailsNamingTheCountryFile) {
  const TestFolder folder;
  const auto not_a_folder = folder.Write("data", "Japan\tJP\r\n");
  const auto data = LoadData(not_a_folder);
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(Describe(data.error()), (not_a_folder / "cc.vorn").string() + ": Not a directory");
}

TEST(BadDataFile, LineOf100MegabytesWithoutALineEndIsReadWhole) {
  const TestFolder folder;
  std::string line = "apnic|JP|ipv4|125.58.192.0|8192|20050101|";
  line.append(std::size_t{100} << 20, 'a');
  BlockTable table;
  const auto report = LoadApnic(folder, line, table);
  ASSERT_TRUE(report.has_value()) << Describe(report.error());
  EXPECT_EQ(report->lines, 1U);
  ASSERT_EQ(table.rows.size(), 1U);
  EXPECT_EQ(table.rows[0].value, 8192U);
  EXPECT_EQ(table.StatusOf(table.rows[0]), std::string(BlockTable::kMaxDetail, 'a'));
  EXPECT_EQ(report->first_line.size(), FileReport::kFirstLineLength);
}

TEST(BadDataFile, CountryNameOf10MegabytesOfCp932IsDecodedWhole) {
  ZORVIK_SKIP_UNLESS_CP932();
  const TestFolder folder;
  std::string bytes = "\x93\xfa";  // 日
  for (int i = 0; i < 22; ++i) {
    bytes += std::string(bytes);
  }
  bytes += "\tJP";
  const auto loaded = LoadCountryTable(folder.Write("cc.vorn", bytes));
  ASSERT_TRUE(loaded.has_value()) << Describe(loaded.error());
  ASSERT_EQ(loaded->table.rows.size(), 1U);
  const std::string& name = loaded->table.rows[0].Name;
  EXPECT_EQ(name.size(), (std::size_t{3} << 22));
  EXPECT_EQ(name.substr(name.size() - 3), "日");
  EXPECT_EQ(loaded->table.rows[0].Code, "JP");
}

// A file cut off inside a two-byte character loses only that character, which becomes U+FFFD;
// the TAB, "|" or line end after a lone lead byte is never swallowed by it.
TEST(BadDataFile, Cp932CutInsideADoubleByteCharacterLosesOnlyThatCharacter) {
  ZORVIK_SKIP_UNLESS_CP932();
  const TestFolder folder;
  struct Case {
    std::string_view bytes;
    std::size_t lines;
    std::string_view name;  // of the last row
    std::string_view code;
  };
  const Case cases[] = {
      {"\x93\xfa\x96\x7b\tJP\r\n\x93\xfa\x96", 2, "日本", "JP"},  // the last line is skipped
      {"\x93\xfa\x96\tJP", 1, "日\xEF\xBF\xBD", "JP"},
      {"Japan\tJ\x93", 1, "Japan", "J\xEF\xBF\xBD"},
      {"Japan\tJP\x93\r\nChina\tCN", 2, "China", "CN"},
  };
  for (const Case& test : cases) {
    const auto loaded = LoadCountryTable(folder.Write("cc.vorn", test.bytes));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->report.lines, test.lines) << test.bytes;
    ASSERT_FALSE(loaded->table.rows.empty()) << test.bytes;
    EXPECT_EQ(loaded->table.rows.back().Name, test.name) << test.bytes;
    EXPECT_EQ(loaded->table.rows.back().Code, test.code) << test.bytes;
    EXPECT_EQ(loaded->report.rows + loaded->report.skipped_count, test.lines) << test.bytes;
  }

  BlockTable table;
  const auto report = LoadApnic(folder,
                                "apnic|JP|ipv4|1.2.3.0|256|20200101|\x93\n"
                                "apnic|JP|ipv4|1.2.4.0|256|20200101|\x93",
                                table);
  ASSERT_TRUE(report.has_value());
  ASSERT_EQ(table.rows.size(), 2U);
  EXPECT_EQ(table.StatusOf(table.rows[0]), kReplacement);
  EXPECT_EQ(table.StatusOf(table.rows[1]), kReplacement);
}

// Forms that UTF-8 does not allow lose each byte to U+FFFD, so that names stay valid text.
TEST(BadDataFile, Utf8FileWithFormsBeyondUnicodeGetsReplacementCharacters) {
  const TestFolder folder;
  const auto loaded = LoadCountryTable(folder.Write("cc.vorn",
                                                    "\xef\xbb\xbf"
                                                    "\xf4\x90\x80\x80\tU1\r\n"  // above U+10FFFF
                                                    "\xf8\x88\x80\x80\x80\tU2\r\n"  // five bytes
                                                    "\xed\xa0\x80\tU3\r\n"          // a surrogate
                                                    "\xc0\xaf\tU4\r\n"));           // overlong
  ASSERT_TRUE(loaded.has_value());
  const auto replaced = [](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      text += kReplacement;
    }
    return text;
  };
  EXPECT_EQ(CountryNameOf(loaded->table, "U1"), replaced(4));
  EXPECT_EQ(CountryNameOf(loaded->table, "U2"), replaced(5));
  EXPECT_EQ(CountryNameOf(loaded->table, "U3"), replaced(3));
  EXPECT_EQ(CountryNameOf(loaded->table, "U4"), replaced(2));
}

TEST(BadDataFile, RegistryFileOfFiveMillionLinesLoadsEveryRow) {
  // Cycles of ten lines: two IPv4 records (blocks of 256 from 1.0.0.0 up, zero-padded so that
  // every record has one width), an IPv6 and an ASN record, and comments.
  constexpr std::uint32_t kLines = 5'000'000;
  constexpr std::uint32_t kRows = kLines / 10 * 2;
  constexpr std::string_view kRecord = "apnic|JP|ipv4|000.000.000.0|256\n";
  constexpr std::string_view kOthers =
      "apnic|JP|ipv6|2001:db8::|32|20000101|allocated\napnic|JP|asn|2497|1|19970101|allocated\n"
      "#\n#\n#\n#\n#\n#\n";
  std::string bytes;
  bytes.reserve(std::size_t{kLines} / 10 * (2 * kRecord.size() + kOthers.size()));
  std::uint32_t start = std::uint32_t{1} << 24;
  for (std::uint32_t cycle = 0; cycle < kLines / 10; ++cycle) {
    for (int record = 0; record < 2; ++record) {
      const std::size_t at = bytes.size() + 14;
      bytes += kRecord;
      for (std::size_t octet = 0; octet < 3; ++octet) {
        const std::uint32_t value = (start >> (24 - 8 * octet)) & 0xFFU;
        bytes[at + octet * 4] = static_cast<char>('0' + value / 100);
        bytes[at + octet * 4 + 1] = static_cast<char>('0' + value / 10 % 10);
        bytes[at + octet * 4 + 2] = static_cast<char>('0' + value % 10);
      }
      start += 256;
    }
    bytes += kOthers;
  }
  const TestFolder folder;
  BlockTable table;
  const auto report = LoadApnic(folder, bytes, table);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->lines, kLines);
  EXPECT_EQ(report->rows, kRows);
  EXPECT_EQ(report->skipped_count, 0U);
  ASSERT_EQ(table.rows.size(), kRows);
  EXPECT_EQ(table.rows.back().line, kLines - 8);
  // The millionth block of 256 from 1.0.0.0.
  EXPECT_EQ(FormatDottedAddress(table.rows.back().start), "16.66.63.0");
  const BlockIndex index = BuildBlockIndex(table.rows);
  EXPECT_EQ(FindBlock(index, ParseDottedAddress("16.66.63.255").value()), kRows - 1);
  EXPECT_EQ(FindBlock(index, ParseDottedAddress("16.66.64.0").value()), std::nullopt);
}

// A NUL byte is an ordinary character: it neither ends a line nor a field, and stays in the text.
TEST(BadDataFile, NulBytesInLinesStayInTheirFields) {
  const TestFolder folder;
  using namespace std::string_view_literals;
  const auto countries = LoadCountryTable(folder.Write("cc.vorn", "Ja\0pan\tJP\r\n\0\r\n"sv));
  ASSERT_TRUE(countries.has_value());
  ASSERT_EQ(countries->table.rows.size(), 1U);
  EXPECT_EQ(CountryNameOf(countries->table, "JP"), "Ja\0pan"sv);
  EXPECT_EQ(countries->report.skipped_count, 1U);  // the line of one NUL has one field

  BlockTable table;
  const auto report = LoadApnic(folder,
                                "apnic|J\0P|ipv4|1.2.3.0|256|2020\0|x\n"
                                "\0apnic|JP|ipv4|1.2.4.0|256\n"
                                "apnic|JP|ipv4|1.2.5.0|2\0"
                                "56\n"
                                "apnic|JP|ipv4|1.2.6.0\0|256\n"sv,
                                table);
  ASSERT_TRUE(report.has_value());
  ASSERT_EQ(table.rows.size(), 2U);
  EXPECT_EQ(table.CodeOf(table.rows[0]), "J\0P"sv);
  EXPECT_EQ(table.DateOf(table.rows[0]), "2020\0"sv);
  // Whatever follows the digits of an address part is ignored, a NUL as much as a letter.
  EXPECT_EQ(FormatDottedAddress(table.rows[1].start), "1.2.6.0");
  ASSERT_EQ(report->skipped.size(), 1U);
  EXPECT_EQ(report->skipped[0].line, 3U);
  EXPECT_EQ(report->skipped[0].reason, "value is not decimal digits");
}

}  // namespace
}  // namespace zorvik
