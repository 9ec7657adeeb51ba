/*
 * Runs CheckDataFolder on small folders written for each test and compares its status and the text
 * of its two streams. The usual path is GoodFiles, then a change to one or two of its files, then
 * Check, which writes the folder, runs the command and hands back a Report. The expected statuses
 * form a scale: 0 when nothing is wrong, 1 when the folder loads but has skipped lines, no IPv4
 * rows or a record count that disagrees, 2 when it cannot be loaded. Tests share no state, since
 * each run gets its own folder and streams.
 */
#include "cli/check_command.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "temp_files.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::Contents;
using testing::DataFiles;
using testing::EmptyFile;
using testing::TempFile;
using testing::TestFolder;
using testing::WriteDataFolder;

struct Report {
  int status;
  std::string out;
  std::string err;
};

// Both streams are read back after CheckDataFolder has returned and while they are still open, so
// the Report holds everything the run wrote.
Report Check(const DataFiles& files) {
  const TestFolder folder;
  WriteDataFolder(folder, files);
  const TempFile out = EmptyFile();
  const TempFile err = EmptyFile();
  const int status = CheckDataFolder(folder.path(), out.get(), err.get());
  return {status, Contents(out.get()), Contents(err.get())};
}

DataFiles GoodFiles() {
  DataFiles files;
  files.afrinic = "afrinic|ZA|ipv4|41.0.0.0|8388608|20080101|allocated\n";
  files.apnic = "apnic|JP|ipv4|1.0.16.0|4096|20110412|allocated\n";
  files.arin = "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated\n";
  files.lacnic = "lacnic|BR|ipv4|200.128.0.0|524288|19980101|allocated\n";
  files.ripencc = "ripencc|NL|ipv4|193.0.0.0|2097152|19930901|allocated\n";
  return files;
}

TEST(CheckCommand, GoodFolderHasNoProblems) {
  const Report report = Check(GoodFiles());
  EXPECT_EQ(report.status, 0);
  EXPECT_NE(report.out.find("No problems found."), std::string::npos) << report.out;
  EXPECT_EQ(report.out.find("NO ROWS"), std::string::npos);
  // The blocks are disjoint, so their sizes simply add up: 27791360 held, which leaves 4294967296
  // - 27791360 = 4267175936 addresses that no block holds.
  const std::uint64_t held = 8388608ULL + 4096 + 16777216 + 524288 + 2097152;
  EXPECT_NE(report.out.find("Addresses no block holds: " + std::to_string((1ULL << 32) - held)),
            std::string::npos)
      << report.out;
}

// Each file's IPv4, IPv6 and AS-number rows are counted apart; unusable IPv6 and AS-number
// lines are skipped lines like unusable IPv4 ones. The date is the version line's end date.
TEST(CheckCommand, CountsTheRowsOfEachKind) {
  DataFiles files = GoodFiles();
  // The version line has 20260214 in its third field and 20260213 in its sixth, so the expected
  // 2026-02-13 proves which one is shown. It counts as a line but not as skipped: 6 lines are 1
  // version, 1 IPv4, 2 IPv6, 1 AS number and 1 skipped. 2001:200:2000:: fits a prefix of 35, its
  // last set bit being the 35th; 2001:200:: does not fit 16, as its second group is not zero.
  files.apnic = "2|apnic|20260214|6|19830613|20260213|+1000\n" + files.apnic +
                "apnic|JP|ipv6|2001:200::|35|19990813|allocated\n"
                "apnic|JP|ipv6|2001:200:2000::|35|20030423|allocated\n"
                "apnic|JP|ipv6|2001:200::|16|20030423|allocated\n"
                "apnic|JP|asn|2497|32|20020405|allocated\n";
  const Report report = Check(files);
  EXPECT_EQ(report.status, 1);
  for (const char* expected :
       {"file                             date            lines       ipv4     ipv6      asn  "
        "skipped",
        "delegated-apnic-latest.vorn      2026-02-13          6          1        2        1       "
        " 1",
        "delegated-arin-latest.vorn       -          ",
        "delegated-apnic-latest.vorn:5: start has bits set past the prefix length 16"}) {
    EXPECT_NE(report.out.find(expected), std::string::npos) << expected << "\n" << report.out;
  }
}

TEST(CheckCommand, ReportsEverySkippedLineWithItsReason) {
  DataFiles files = GoodFiles();
  files.countries = "Japan\tJP\r\nno tab\r\n";
  files.apnic +=
      "apnic|JP|ipv4|1.0.0.0\n"
      "apnic|JP|ipv4|1.0.0.0|abc\n"
      "apnic|JP|ipv4|1.0.0.0|0\n"
      "apnic|JP|ipv4|1.0.0.0|4294967296\n"
      "apnic|JP|ipv4|1.0.0|256\n"
      "apnic|JP|ipv4|255.255.255.255|2\n";
  for (int i = 0; i < 30; ++i) {
    files.ripencc += "ripencc|NL|ipv4|193.0.0.0|-1\n";
  }
  const Report report = Check(files);
  EXPECT_EQ(report.status, 1);
  for (const char* expected :
       {"cc.vorn:2: fewer than two fields", "delegated-apnic-latest.vorn:2: fewer than five fields",
        "delegated-apnic-latest.vorn:3: value is not decimal digits",
        "delegated-apnic-latest.vorn:4: value is 0",
        "delegated-apnic-latest.vorn:5: value is above 2147483647",
        "delegated-apnic-latest.vorn:6: start is not an address: fewer than four parts",
        "delegated-apnic-latest.vorn:7: block runs past 255.255.255.255",
        "delegated-ripencc-latest.vorn:21: value is not decimal digits",
        "delegated-ripencc-latest.vorn: 10 more skipped lines", "Problems found."}) {
    EXPECT_NE(report.out.find(expected), std::string::npos) << expected << "\n" << report.out;
  }
  EXPECT_EQ(report.out.find("delegated-ripencc-latest.vorn:22:"), std::string::npos);
}

// A file that is not its registry's statistics at all fails the load, so --check cannot pass it.
TEST(CheckCommand, RegistryFileWithoutItsRegistrysLinesIsStatusTwo) {
  // The second case is well formed but belongs to ripencc: a file is accepted by the registry its
  // lines name, not by their form alone.
  const struct {
    std::string bytes;
    const char* registry;
  } cases[] = {
      {"<!DOCTYPE html>\r\n<html><body>404 Not Found</body></html>\r\n", "arin"},
      {"2|ripencc|20260213|1|19830101|20260213|+0000\nripencc|NL|ipv4|193.0.0.0|256|1|x\n", "arin"},
      {" ", "arin"},  // a blank: no line of arin's
  };
  for (const auto& c : cases) {
    DataFiles files = GoodFiles();
    files.arin = c.bytes;
    const Report report = Check(files);
    EXPECT_EQ(report.status, 2) << c.bytes;
    EXPECT_NE(report.err.find("delegated-arin-latest.vorn: holds no statistics of arin"),
              std::string::npos)
        << report.err;
  }
}

// A file of its registry's lines that gave no IPv4 row stands out in the first lines.
TEST(CheckCommand, RegistryFileWithoutRowsStandsOutFirst) {
  DataFiles files = GoodFiles();
  // Both lines name lacnic, so the load succeeds, but a summary is no record and a block of 0
  // addresses is skipped, which leaves no IPv4 row.
  files.lacnic = "lacnic|*|ipv4|*|1|summary\nlacnic|BR|ipv4|200.0.0.0|0|1|x\n";
  const Report report = Check(files);
  EXPECT_EQ(report.status, 1);
  const std::string lacnic = "NO ROWS: delegated-lacnic-latest.vorn gave no lacnic IPv4 record";
  // The right side is the offset just past the second line end, so the notice must start within
  // the first two lines. A notice that is absent gives npos, the largest value, and fails too.
  EXPECT_LT(report.out.find(lacnic), report.out.find('\n', report.out.find('\n') + 1) + 1)
      << report.out;
}

// A file whose summary line gives another IPv4 count than the records it holds, most often
// one cut off in a transfer, stands out in the first lines; the load itself goes on.
TEST(CheckCommand, FileWithAnotherIpv4CountThanItsSummaryIsCutOff) {
  const std::string header = "2|apnic|20260213|3|19830613|20260212|+1000\n";
  const std::string record = "apnic|JP|ipv4|1.0.16.0|4096|20110412|allocated\n";
  // The count compared is of IPv4 record lines, usable or not: in the first case the line cut off
  // at 1.0.32 is one of the 2 read, though it gives no block. IPv6 lines are left out, so the
  // second case agrees at 1. A summary of 0 is still compared, unlike a missing one.
  const struct {
    std::string apnic;
    const char* notice;  // empty when there is none
  } cases[] = {
      {header + "apnic|*|ipv4|*|3|summary\n" + record + "apnic|JP|ipv4|1.0.32",
       "CUT OFF: delegated-apnic-latest.vorn: its summary line says 3 IPv4 records, 2 were read"},
      {header + "apnic|*|ipv4|*|1|summary\n" + record + "apnic|JP|ipv6|2001:200::|35|1|x\n", ""},
      {header + record, ""},  // no summary line, nothing to compare with
      {header + "apnic|*|ipv4|*|0|summary\n" + record,
       "CUT OFF: delegated-apnic-latest.vorn: its summary line says 0 IPv4 records, 1 were read"},
  };
  for (const auto& c : cases) {
    DataFiles files = GoodFiles();
    files.apnic = c.apnic;
    const Report report = Check(files);
    const std::string_view notice = c.notice;
    if (notice.empty()) {
      EXPECT_EQ(report.out.find("CUT OFF"), std::string::npos) << report.out;
      EXPECT_EQ(report.status, 0) << report.out;
      continue;
    }
    EXPECT_EQ(report.status, 1) << c.apnic;
    // The notice must be the whole second line, hence the line end included in the comparison.
    const std::size_t second_line = report.out.find('\n') + 1;
    EXPECT_EQ(report.out.substr(second_line, notice.size() + 1), std::string(notice) + "\n")
        << report.out;
    EXPECT_NE(report.out.find("Problems found."), std::string::npos);
  }
}

// Calls CheckDataFolder directly because Check would first write the data files; here the folder
// has to stay empty.
TEST(CheckCommand, FolderThatCannotBeLoadedIsStatusTwo) {
  const TestFolder folder;
  const TempFile out = EmptyFile();
  const TempFile err = EmptyFile();
  EXPECT_EQ(CheckDataFolder(folder.path(), out.get(), err.get()), 2);
  EXPECT_NE(Contents(err.get()).find("cc.vorn: No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace zorvik
