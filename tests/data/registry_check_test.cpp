/*
 * Runs CheckRegistryFile over small files written to a test folder, and over real statistics where
 * the machine has them. A table of named cases drives the main test: a case holds a file's bytes
 * and either an empty reason, for a file that must pass, or part of the error text with the line
 * it must name. The small files are checked as apnic's, so a sound file of another registry has to
 * fail too. Two plain tests add the real files of five registries and a path where nothing exists.
 */
#include "data/registry_check.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::TestFolder;

// The registry's index, not its name; it matches the position of apnic in the list of real files
// further down.
constexpr std::size_t kApnic = 1;

struct Case {
  const char* name;
  std::string bytes;
  std::string reason;  // empty: the file passes
  // Stays 0 where the error is about the file as a whole, such as a missing version line or a
  // count that does not agree.
  std::size_t line = 0;
};

// GoogleTest finds this by argument lookup and prints the name in failures instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class RegistryCheckCase : public ::testing::TestWithParam<Case> {};

TEST_P(RegistryCheckCase, AcceptsOnlyTheRegistrysOwnStatistics) {
  const Case& c = GetParam();
  const TestFolder folder;
  const auto path = folder.Write("file", c.bytes);
  const auto check = CheckRegistryFile(path, kApnic);
  if (c.reason.empty()) {
    ASSERT_TRUE(check.has_value()) << Describe(check.error());
    // Holds for the whole table because the passing cases contain exactly one IPv4 record each; a
    // new passing case with two would need its own count.
    EXPECT_EQ(check->ipv4_rows, 1U);
    return;
  }
  ASSERT_FALSE(check.has_value());
  EXPECT_EQ(check.error().path, path);
  EXPECT_EQ(check.error().line, c.line);
  // A substring match, so a case may give just the telling part of the message.
  EXPECT_NE(check.error().reason.find(c.reason), std::string::npos) << check.error().reason;
}

const std::string kRecord = "apnic|JP|ipv4|125.58.0.0|256|20050101|allocated\n";

// Summary lines are not records: in SummaryLinesThatAgree the version line's 2 is one IPv4 and one
// AS-number record. In CutOffInTheIpv4Records the summary says 3, but the tail "apnic|JP|ip" has
// no whole type field and is not counted, which leaves 2.
INSTANTIATE_TEST_SUITE_P(
    Files, RegistryCheckCase,
    ::testing::Values(
        Case{"Plain", "2|apnic|20260213|1|19830613|20260212|+1000\n" + kRecord, ""},
        Case{"SummaryLinesThatAgree",
             "2|apnic|20260213|2|19830613|20260212|+1000\napnic|*|ipv4|*|1|summary\n"
             "apnic|*|asn|*|1|summary\n" +
                 kRecord + "apnic|JP|asn|173|1|20020801|allocated\n",
             ""},
        Case{"CommentsAndBlankLinesFirst",
             "# conditions of use\n\n#\n2|apnic|20260213|1|19830613|20260212|+1000\n" + kRecord,
             ""},
        Case{"ExtendedVersion", "2.3|apnic|20260213|1|19830613|20260212|+1000\n" + kRecord, ""},
        Case{"CrLfLines",
             "2|apnic|20260213|1|19830613|20260212|+1000\r\n"
             "apnic|JP|ipv4|125.58.0.0|256|20050101|allocated\r\n",
             ""},
        Case{"AnotherRegistrysFile",
             "2|lacnic|20260212|1|19870101|20260212|-0300\n"
             "lacnic|BR|ipv4|200.0.0.0|256|19980101|allocated\n",
             "names the registry \"lacnic\", not \"apnic\"", 1},
        Case{"HtmlPage", "<!DOCTYPE html>\n<html><body>404 Not Found</body></html>\n" + kRecord,
             "not a registry statistics file", 1},
        Case{"VersionLineAfterARecord",
             "# comment\n" + kRecord + "2|apnic|20260213|1|19830613|20260212|+1000\n",
             "not a registry statistics file", 2},
        Case{"CommentsOnly", "# nothing\n#\n", "it has no version line"},
        Case{"Empty", "", "it has no version line"},
        Case{"NoIpv4Records",
             "2|apnic|20260213|2|19830613|20260212|+1000\napnic|*|ipv4|*|0|summary\n"
             "apnic|JP|ipv6|2001:200::|35|19990813|allocated\n"
             "apnic|JP|asn|173|1|20020801|allocated\n",
             "holds no IPv4 records of apnic"},
        Case{"Ipv4RecordsThatCannotBeRows",
             "2|apnic|20260213|1|19830613|20260212|+1000\n"
             "apnic|JP|ipv4|125.58.0.0|zero|20050101|allocated\n",
             "holds no IPv4 records of apnic"},
        Case{"CutOffInTheIpv4Records",
             "2|apnic|20260213|3|19830613|20260212|+1000\napnic|*|ipv4|*|3|summary\n" + kRecord +
                 "apnic|JP|ipv4|125.58.1.0|256|20050101|allocated\napnic|JP|ip",
             "cut off or damaged: its summary line says 3 IPv4 records, 2 were read"},
        Case{"CutOffWithoutSummaryLines",
             "2|apnic|20260213|3|19830613|20260212|+1000\n" + kRecord +
                 "apnic|JP|asn|173|1|20020801|allocated\n",
             "cut off or damaged: its version line says 3 records, 2 were read"},
        // As in LACNIC's own file: the IPv4 records are all there, the other counts are off.
        Case{"VersionLineCountOffWhereTheIpv4SummaryAgrees",
             "2|apnic|20260213|3|19830613|20260212|+1000\napnic|*|ipv4|*|1|summary\n"
             "apnic|*|asn|*|2|summary\n" +
                 kRecord + "apnic|JP|asn|173|1|20020801|allocated\n",
             ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(RegistryCheck, RealFilesPass) {
  const auto real = testing::SharedStatistics("2026-02-13");
  if (real.empty()) {
    GTEST_SKIP() << "no shared statistics on this machine";
  }
  const char* names[] = {"delegated-afrinic-latest", "delegated-apnic-latest",
                         "delegated-arin-latest", "delegated-lacnic-latest",
                         "delegated-ripencc-latest"};
  // The index doubles as the registry argument, so the order of the names must stay the order of
  // the registry indexes.
  for (std::size_t registry = 0; registry < std::size(names); ++registry) {
    const auto check = CheckRegistryFile(real / names[registry], registry);
    EXPECT_TRUE(check.has_value()) << (check ? "" : Describe(check.error()));
  }
}

TEST(RegistryCheck, MissingFileNamesIt) {
  const TestFolder folder;
  const auto check = CheckRegistryFile(folder.path() / "absent", kApnic);
  ASSERT_FALSE(check.has_value());
  EXPECT_EQ(check.error().path, folder.path() / "absent");
}

}  // namespace
}  // namespace zorvik
