// Loading a registry file in pieces, on several threads, must give exactly what reading it
// line by line on one thread gives: the same rows in the same order with the same code and
// text ids, and the same report, line numbers included.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "data/block_table.hpp"
#include "data/decoded_lines.hpp"
#include "data/file_access.hpp"
#include "data/load_data.hpp"
#include "data/registry_file.hpp"
#include "data/registry_line.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::SharedStatistics;
using testing::TestFolder;
using testing::WriteDataFolder;

constexpr std::size_t kApnic = 1;

struct Loaded {
  BlockTable table;
  FileReport report;
};

// The file read as one stream of decoded lines, each handed to the line loader in turn.
Loaded LoadLineByLine(const std::filesystem::path& path, std::size_t registry = kApnic) {
  Loaded loaded;
  const auto bytes = ReadDataFile(path);
  EXPECT_TRUE(bytes.has_value());
  if (!bytes) {
    return loaded;
  }
  loaded.report.path = path;
  RegistryLineLoader lines(registry, loaded.table, loaded.report);
  auto reader = DecodedLines::OfFile(*bytes);
  std::string_view line;
  while (reader.Next(line)) {
    if (reader.line_number() == 1) {
      loaded.report.KeepFirstLine(line);
    }
    lines.Add(line, reader.line_number());
  }
  loaded.report.lines = reader.line_number();
  return loaded;
}

Loaded LoadInPieces(const std::filesystem::path& path, const LoadOptions& options,
                    std::size_t registry = kApnic) {
  Loaded loaded;
  auto report = LoadRegistryFile(path, registry, loaded.table, options);
  EXPECT_TRUE(report.has_value()) << Describe(report.error());
  if (report) {
    loaded.report = std::move(report).value();
  }
  return loaded;
}

void ExpectSameTable(const BlockTable& got, const BlockTable& want) {
  EXPECT_EQ(got.codes, want.codes);
  EXPECT_EQ(got.details, want.details);
  ASSERT_EQ(got.rows.size(), want.rows.size());
  for (std::size_t i = 0; i < want.rows.size(); ++i) {
    const AddressBlock& a = got.rows[i];
    const AddressBlock& b = want.rows[i];
    EXPECT_TRUE(a.cc == b.cc && a.start == b.start && a.value == b.value && a.line == b.line &&
                a.registry == b.registry && a.date == b.date && a.status == b.status)
        << "row " << i << " (line " << b.line << ", got line " << a.line << ")";
  }
}

void ExpectSameReport(const FileReport& got, const FileReport& want) {
  EXPECT_EQ(got.path, want.path);
  EXPECT_EQ(got.lines, want.lines);
  EXPECT_EQ(got.rows, want.rows);
  EXPECT_EQ(got.skipped_count, want.skipped_count);
  EXPECT_EQ(got.first_line, want.first_line);
  EXPECT_EQ(got.registry_lines, want.registry_lines);
  EXPECT_EQ(got.records, want.records);
  EXPECT_EQ(got.ipv4_records, want.ipv4_records);
  EXPECT_EQ(got.stated.records, want.stated.records);
  EXPECT_EQ(got.stated.ipv4, want.stated.ipv4);
  ASSERT_EQ(got.skipped.size(), want.skipped.size());
  for (std::size_t i = 0; i < want.skipped.size(); ++i) {
    EXPECT_EQ(got.skipped[i].line, want.skipped[i].line) << "skip " << i;
    EXPECT_EQ(got.skipped[i].reason, want.skipped[i].reason) << "skip " << i;
  }
}

std::string Repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

// Records of varied lengths, codes and statuses, each ended by `line_end`.
std::string Records(std::string_view line_end, std::size_t count) {
  static constexpr std::string_view kCodes[] = {"JP", "AU", "CN", "", "jp", "KR", "ZZZ"};
  static constexpr std::string_view kStatuses[] = {"allocated", "assigned", "reserved", ""};
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += "apnic|" + std::string(kCodes[i % std::size(kCodes)]) + "|ipv4|1." +
           std::to_string(i % 256) + "." + std::to_string(i / 256 % 256) + ".0|" +
           std::to_string(256 << (i % 5)) + "|" + (i % 3 == 0 ? "2011" : "20110101") + "|" +
           std::string(kStatuses[i % std::size(kStatuses)]);
    out += line_end;
  }
  return out;
}

struct PieceCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const PieceCase& c, std::ostream* out) { *out << c.name; }

class RegistryPieces : public ::testing::TestWithParam<PieceCase> {};

// Piece sizes from one byte up put a cut at every offset of the short fixtures, CR LF pairs
// and the byte after a BOM included; several threads take the pieces in any order.
TEST_P(RegistryPieces, GiveWhatReadingLineByLineGives) {
  const TestFolder folder;
  const auto path = folder.Write("delegated-apnic-latest.vorn", GetParam().bytes);
  const Loaded want = LoadLineByLine(path);
  std::vector<std::size_t> piece_sizes;
  for (std::size_t size = 1; size <= 48; ++size) {
    piece_sizes.push_back(size);
  }
  piece_sizes.insert(piece_sizes.end(), {61, 100, 255, 256, 257, 1000, LoadOptions::kPieceSize});
  for (const std::size_t piece_size : piece_sizes) {
    // One to four threads, in turn, so that each kind of cut is also met by several threads.
    const auto threads = static_cast<unsigned>(1 + piece_size % 4);
    SCOPED_TRACE("pieces of " + std::to_string(piece_size) + " bytes on " +
                 std::to_string(threads) + " threads");
    if (want.report.registry_lines == 0) {
      BlockTable table;
      const auto failed = LoadRegistryFile(path, kApnic, table, {piece_size, threads});
      ASSERT_FALSE(failed.has_value());
      EXPECT_EQ(failed.error().reason, "holds no statistics of apnic");
      continue;
    }
    const Loaded got = LoadInPieces(path, {piece_size, threads});
    ExpectSameTable(got.table, want.table);
    ExpectSameReport(got.report, want.report);
    if (::testing::Test::HasFailure()) {
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RegistryPieces,
    ::testing::Values(
        PieceCase{"Empty", ""},
        PieceCase{"LfLines",
                  "2|apnic|20260213|9|19830613|20260212|+1000\n# comment\n" + Records("\n", 9)},
        PieceCase{"CrLfLines", Records("\r\n", 9)}, PieceCase{"LoneCrLines", Records("\r", 9)},
        PieceCase{"MixedLineEnds", Records("\r\n", 3) + Records("\n", 2) + "\r\n\n\r\r" +
                                       Records("\r", 2) + "\n\r" + Records("\r\n", 2)},
        PieceCase{"NoFinalLineEnd", Records("\n", 4) + "apnic|JP|ipv4|9.9.9.0|256"},
        PieceCase{"FinalLoneCr", Records("\n", 3) + "apnic|JP|ipv4|9.9.9.0|256\r"},
        PieceCase{"OnlyLineEnds", "\r\n\r\n\n\r\r\n\n"},
        PieceCase{"VeryLongLines", Records("\n", 2) + "apnic|JP|ipv4|2.0.0.0|256|20200101|" +
                                       std::string(5000, 's') + "\r\n" + Records("\r\n", 2) + "# " +
                                       std::string(3000, 'c') + "\r" + Records("\n", 2)},
        PieceCase{"LongLastLineWithoutLineEnd",
                  Records("\n", 2) + "apnic|JP|ipv4|2.0.0.0|256||" + std::string(2000, 'x')},
        // Skips spread over the pieces, more than a report keeps, the kept ones with their lines.
        PieceCase{"SkippedLinesAcrossPieces",
                  Repeated("apnic|JP|ipv4|1.0.0.0|0\napnic|JP|ipv4|1.0.0|256\r\n"
                           "apnic|JP|ipv4|1.2.3.4|256|20200101|allocated\r",
                           60) +
                      "apnic|JP|ipv4|1.0.0.0\n"},
        // UTF-8 after the mark, in later pieces too; CP932 would read these bytes otherwise.
        PieceCase{"ByteOrderMark",
                  "\xEF\xBB\xBF" + Records("\n", 3) +
                      "apnic|JP|ipv4|3.0.0.0|256|20200101|\xE6\x97\xA5\xE6\x9C\xAC\n" +
                      Records("\r\n", 3) + "apnic|JP|ipv4|3.0.1.0|256|\xE6\x97\xA5|\xC3\xA9\xFF\n"},
        PieceCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF"},
        PieceCase{"ByteOrderMarkThenLineEnd", "\xEF\xBB\xBF\r\napnic|JP|ipv4|3.0.0.0|256\n"},
        // A mark that is not at the start is text like any other.
        PieceCase{"ByteOrderMarkLater", Records("\n", 2) + "\xEF\xBB\xBF" + Records("\n", 2)},
        // CP932: 日本 in the status, a lone lead byte before a line end, half-width katakana.
        PieceCase{"Cp932Text",
                  Records("\n", 2) + "apnic|JP|ipv4|4.0.0.0|256|20200101|\x93\xfa\x96\x7b\r\n" +
                      Records("\r\n", 2) + "apnic|JP|ipv4|4.0.1.0|256|\xb1\xb2|\x93\n" +
                      "apnic|\x93\xfa|ipv4|4.0.2.0|256|20200101|x\r" + Records("\n", 2)}),
    [](const auto& info) { return std::string(info.param.name); });

// The five files in pieces, joined in registry order into one table with one set of ids.
TEST(RegistryPieces, LoadDataGivesTheSameWhateverThePieces) {
  const TestFolder folder;
  DataFiles files;
  files.afrinic =
      "afrinic|ZA|ipv4|41.0.0.0|256|20080101|allocated\r\n"
      "afrinic|EG|ipv4|41.0.1.0|0|20080101|allocated\r\n";
  files.apnic = Records("\n", 12);
  files.arin = "arin|US|ipv4|8.0.0.0|256|19921201|allocated\narin|CA|ipv4|24.0.0.0|256|1\r";
  files.ripencc =
      "\xEF\xBB\xBF"
      "ripencc|NL|ipv4|193.0.0.0|256|19930901|allocated\n"
      "ripencc|JP|ipv4|193.0.1.0|256|19930901|\xC3\xA9\n";
  WriteDataFolder(folder, files);
  const auto want = LoadData(folder.path(), {std::size_t{1} << 30, 1});
  ASSERT_TRUE(want.has_value()) << Describe(want.error());
  for (const std::size_t piece_size : {1, 5, 33}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece_size) + " bytes");
    const auto got = LoadData(folder.path(), {piece_size, 4});
    ASSERT_TRUE(got.has_value()) << Describe(got.error());
    ExpectSameTable(got->blocks, want->blocks);
    for (std::size_t registry = 0; registry < kRegistryFiles.size(); ++registry) {
      ExpectSameReport(got->registry_reports[registry], want->registry_reports[registry]);
    }
  }
}

// The registries' real files, in pieces as loading cuts them by default.
TEST(RegistryPieces, RealStatisticsGiveWhatReadingLineByLineGives) {
  bool any = false;
  for (const std::string_view day : {"2026-02-13", "2014-06-30"}) {
    const auto statistics = SharedStatistics(day);
    for (std::size_t registry = 0; !statistics.empty() && registry < kRegistryFiles.size();
         ++registry) {
      const auto path =
          statistics / ("delegated-" + std::string(kRegistryFiles[registry].word) + "-latest");
      if (!std::filesystem::exists(path)) {
        continue;
      }
      any = true;
      SCOPED_TRACE(path.string());
      const Loaded want = LoadLineByLine(path, registry);
      const Loaded got = LoadInPieces(path, {}, registry);
      EXPECT_GT(got.report.rows, 0U);
      ExpectSameTable(got.table, want.table);
      ExpectSameReport(got.report, want.report);
    }
  }
  if (!any) {
    GTEST_SKIP() << "the registries' statistics are not on this machine (../shared/rir)";
  }
}

#ifdef __linux__
// Reading this file fails; the error names the file, and the table keeps its rows.
TEST(RegistryPieces, AReadErrorFailsTheLoad) {
  BlockTable table;
  table.rows.push_back({});
  const auto report = LoadRegistryFile("/proc/self/mem", kApnic, table, {16, 4});
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().path, "/proc/self/mem");
  EXPECT_EQ(report.error().line, 0U);
  EXPECT_EQ(report.error().reason, "Input/output error");
  EXPECT_EQ(table.rows.size(), 1U);
}
#endif

}  // namespace
}  // namespace zorvik
