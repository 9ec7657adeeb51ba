// The country file that ships in data/.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "data/block_table.hpp"
#include "data/country_table.hpp"
#include "data/data_folder.hpp"
#include "data/registry_file.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::SharedStatistics;

const std::filesystem::path kShippedFile = ZORVIK_COUNTRY_FILE;

// The rows that CountryNameOf consults: a code in a later row is never found.
constexpr std::size_t kConsultedRows = 400;

// Binary mode keeps CR LF as it is on disk on every platform. A file that cannot be opened gives
// an empty string, which the caller has to check for.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// UTF-8 text as CP932 bytes, or "<not encodable>".
std::string ToCp932(std::string_view text) {
  const iconv_t convert = iconv_open("CP932", "UTF-8");
  // CP932 takes at most two bytes for a character, so twice the input is always enough room. iconv
  // moves the pointers on and counts out_left down as it writes.
  std::string out(text.size() * 2 + 8, '\0');
  char* in_at = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  const std::size_t result = iconv(convert, &in_at, &in_left, &out_at, &out_left);
  iconv_close(convert);
  // The marker equals no name in the file, so a name that cannot be encoded fails the comparison
  // for its row.
  if (result == static_cast<std::size_t>(-1)) {
    return "<not encodable>";
  }
  // Cuts off the unused room: six UTF-8 bytes of 日本 give a buffer of 20, four bytes are written,
  // 16 are left over, and 20 - 16 = 4 remain.
  out.resize(out.size() - out_left);
  return out;
}

TEST(ShippedCountryFile, ReadsBackAsWritten) {
  const std::string bytes = FileBytes(kShippedFile);
  ASSERT_FALSE(bytes.empty()) << kShippedFile;
  const auto loaded = LoadCountryTable(kShippedFile);
  ASSERT_TRUE(loaded.has_value()) << Describe(loaded.error());
  const CountryTable& table = loaded->table;
  EXPECT_EQ(loaded->report.skipped_count, 0U);
  ASSERT_LE(table.rows.size(), kConsultedRows);

  // Each line is NAME TAB CODE CR LF, and the name decodes to text that encodes back to
  // exactly the bytes on disk.
  std::string_view rest = bytes;
  // The loop walks the raw bytes and the table in step, one line for each row. That works only
  // because no line was skipped, as checked above; a skipped line would shift all later
  // comparisons.
  std::set<std::string> codes;
  for (const CountryEntry& row : table.rows) {
    const std::size_t end = rest.find("\r\n");
    ASSERT_NE(end, std::string_view::npos) << "line of " << row.Code << " has no CR LF";
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 2);
    // A bare LF inside the piece would mean that a line ends without its CR.
    EXPECT_EQ(line.find('\n'), std::string_view::npos) << row.Code;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string_view::npos);
    // Everything after the first tab must be the code, so a third field fails here although the
    // loader would ignore it.
    EXPECT_EQ(line.substr(tab + 1), row.Code);
    EXPECT_EQ(ToCp932(row.Name), line.substr(0, tab)) << row.Code;
    EXPECT_FALSE(row.Name.empty()) << row.Code;
    // These three bytes are U+FFFD in UTF-8, the character that decoders put in place of bytes
    // they cannot read.
    EXPECT_EQ(row.Name.find("\xEF\xBF\xBD"), std::string::npos) << row.Code << ": undecodable";
    EXPECT_TRUE(row.Code.size() == 2 && row.Code[0] >= 'A' && row.Code[0] <= 'Z' &&
                row.Code[1] >= 'A' && row.Code[1] <= 'Z')
        << row.Code;
    // When a code is listed twice the upper row wins, so the name in the lower one could never be
    // shown.
    EXPECT_TRUE(codes.insert(row.Code).second) << row.Code << " twice";
  }
  EXPECT_TRUE(rest.empty()) << "bytes after the last row";

  const struct {
    std::string_view code;
    std::string_view name;
  } known[] = {{"JP", "日本"}, {"US", "米国"}, {"EU", "欧州連合"}, {"AP", "アジア太平洋地域"}};
  // The loop above compares the file only with itself and would accept a name beside the wrong
  // code; these pairs would not.
  for (const auto& [code, name] : known) {
    EXPECT_EQ(CountryNameOf(table, code), name) << code;
  }
}

// The registry word in a shared file's name: "delegated-arin-extended-latest" gives arin.
std::optional<std::size_t> RegistryOfFile(const std::string& name) {
  // rfind from position 0 is a test for a prefix. The dash after the word makes it match as a
  // whole, and a file of another name gives nullopt, which the caller passes over.
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    if (name.rfind("delegated-" + std::string(kRegistryFiles[i].word) + "-", 0) == 0) {
      return i;
    }
  }
  return std::nullopt;
}

TEST(ShippedCountryFile, NamesEveryCodeInTheRegistriesStatistics) {
  const auto loaded = LoadCountryTable(kShippedFile);
  ASSERT_TRUE(loaded.has_value()) << Describe(loaded.error());
  bool any = false;
  for (const std::string_view day : {"2026-02-13", "2026-05-05"}) {
    const auto folder = SharedStatistics(day);
    if (folder.empty()) {
      continue;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const auto registry = RegistryOfFile(entry.path().filename().string());
      if (!registry) {
        continue;
      }
      // A new table for each file, so that its codes list holds the codes of this file alone and a
      // failure names the right one.
      BlockTable blocks;
      const auto report = LoadRegistryFile(entry.path(), *registry, blocks);
      ASSERT_TRUE(report.has_value()) << Describe(report.error());
      for (const std::string& code : blocks.codes) {
        if (code.empty()) {
          continue;  // a record without a country
        }
        const auto row = CountryRowOf(loaded->table, code);
        // Having a row is not enough here: its index must also be below kConsultedRows, 399 at
        // most.
        EXPECT_TRUE(row.has_value() && *row < kConsultedRows)
            << code << " in " << entry.path() << " has no name";
      }
      any = true;
    }
  }
  // Skips only when no file of either day was read; one day's folder is enough to run the check.
  if (!any) {
    GTEST_SKIP() << "no shared registry statistics on this machine";
  }
}

}  // namespace
}  // namespace zorvik
