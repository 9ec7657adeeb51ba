/*
 * Runs UpdateDataFolder on a scratch data folder and compares the folder before and after. One
 * fixture fetches from an HTTP server on the loopback interface, the other reads a local source
 * folder; both first write old statistics to the data folder and prepare a complete good source. A
 * failure test spoils one thing, takes a Snapshot, updates and expects an equal Snapshot, so a
 * changed, missing or left-over file shows up. Because the spoiling may touch the data folder
 * itself, the Snapshot has to come after it and directly before the update.
 */
#include "update/data_update.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "data/load_data.hpp"
#include "lookup/kept_index_file.hpp"
#include "test_folder.hpp"
#include "update/folder_lock.hpp"
#include "update/loopback_server.hpp"
#include "update/md5.hpp"
#include "update/registry_fixtures.hpp"
#include "update/system_fixtures.hpp"

namespace zorvik {
namespace {

using testing::ClosedLoopbackUrl;
using testing::DataFiles;
using testing::kPublishedNames;
using testing::LoopbackServer;
using testing::NewStatistics;
using testing::Reply;
using testing::ServeGoodSet;
using testing::Snapshot;
using testing::TestFolder;

// Short enough that a stalled server or a retry costs the test about a second.
TransferSettings QuickSettings() {
  TransferSettings settings;
  settings.connect_timeout = std::chrono::seconds(5);
  settings.transfer_timeout = std::chrono::seconds(30);
  // Under one byte a second for one second ends a transfer, so a silent server is given up long
  // before the 30 seconds of transfer_timeout.
  settings.low_speed_bytes = 1;
  settings.low_speed_time = std::chrono::seconds(1);
  // The ServerError case below expects this number in its message, "after 2 attempts".
  settings.attempts = 2;
  settings.first_retry_delay = std::chrono::milliseconds(10);
  return settings;
}

// A data folder with a country file and last week's statistics.
void WriteOldFolder(const TestFolder& folder) {
  // Each file is consistent in itself: its version line announces 1 record and one row follows.
  // The registries' blocks differ from one another, and the country file keeps the contents that
  // DataFiles starts with.
  DataFiles files;
  files.afrinic = "2|afrinic|20260206|1|0|0|0\nafrinic|MU|ipv4|41.0.0.0|256|1|allocated\n";
  files.apnic = "2|apnic|20260206|1|0|0|0\napnic|AU|ipv4|1.0.0.0|256|1|allocated\n";
  files.arin = "2|arin|20260206|1|0|0|0\narin|CA|ipv4|24.0.0.0|256|1|allocated\n";
  files.lacnic = "2|lacnic|20260206|1|0|0|0\nlacnic|AR|ipv4|200.0.0.0|256|1|allocated\n";
  files.ripencc = "2|ripencc|20260206|1|0|0|0\nripencc|DE|ipv4|193.0.0.0|256|1|allocated\n";
  WriteDataFolder(folder, files);
}

// GoogleTest builds a new fixture object for each test, so a reply or file that one test spoils
// does not reach the next.
class DataUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the first transfer: a proxy configured on the machine would otherwise
    // receive the requests meant for the loopback server.
    testing::BypassProxyForLoopback();
    WriteOldFolder(folder_);
    // The starting point for the tests that break something: they call Serve again for one path
    // and leave the other replies good.
    ServeGoodSet(server_);
  }

  // Goes through the fixture's own server and folder. Tests that need another source or another
  // spelling of the folder call UpdateDataFolder themselves.
  Expected<std::vector<UpdatedFile>, UpdateFailure> Update(
      const UpdateHooks& hooks = {}, const TransferSettings& settings = QuickSettings()) {
    return UpdateDataFolder(folder_.path(), MirrorSources(server_.base_url()), settings, hooks);
  }

  TestFolder folder_;
  LoopbackServer server_;
};

TEST_F(DataUpdate, GoodSetReplacesAllFiveWithTheServedContents) {
  // Kept from before the update, since no source supplies the country file and the update has to
  // leave it as it was.
  const std::string countries = Snapshot(folder_.path()).at("cc.vorn");
  const auto result = Update();
  ASSERT_TRUE(result.has_value()) << result.error().location << ": " << result.error().reason;

  const auto files = NewStatistics();
  const auto after = Snapshot(folder_.path());
  // Five statistics files, cc.vorn and the kept index make 7; a temporary or set-aside file left
  // behind would make it 8.
  EXPECT_EQ(after.size(), 7U) << "only the six data files and the kept index";
  EXPECT_EQ(after.count(std::string(kKeptIndexFileName)), 1U);
  EXPECT_EQ(after.at("cc.vorn"), countries);
  ASSERT_EQ(result->size(), kRegistryFiles.size());
  // The registries have the same order in kRegistryFiles, NewStatistics, kPublishedNames and the
  // result, so one index compares all four. The names still differ: ARIN's file is fetched as
  // delegated-arin-extended-latest and stored as delegated-arin-latest.vorn.
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    const std::string name(kRegistryFiles[i].file_name);
    EXPECT_EQ(after.at(name), files[i]) << name;
    EXPECT_EQ((*result)[i].file_name, name);
    EXPECT_TRUE((*result)[i].digest_checked);
    EXPECT_EQ((*result)[i].check.ipv4_rows, 1U);
    EXPECT_EQ((*result)[i].location, server_.base_url() + kPublishedNames[i]);
  }
  // Reads the new folder the way the lookup does: five files with one IPv4 row each have to give
  // five blocks.
  const auto data = LoadData(folder_.path());
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->blocks.rows.size(), 5U);
}

TEST_F(DataUpdate, ReportsProgressOfTheStatisticsFilesOnly) {
  std::vector<std::string> shown;
  UpdateHooks hooks;
  hooks.progress = [&](std::string_view file, std::uint64_t received, std::uint64_t total) {
    // Many calls may come for one file, so a name is added only when it differs from the last one.
    // A digest file reported in between would appear as an extra entry, and a file taken up again
    // later would appear twice.
    if (shown.empty() || shown.back() != file) {
      shown.emplace_back(file);
    }
    // Also fails if bytes are reported while the total is still given as 0.
    EXPECT_LE(received, total);
  };
  ASSERT_TRUE(Update(hooks).has_value());
  EXPECT_EQ(shown, std::vector<std::string>(kPublishedNames.begin(), kPublishedNames.end()));
}

// One way to spoil the good set and the failure it has to give. The name becomes the last part of
// the test's name, so it may hold only letters and digits.
struct FailureCase {
  const char* name;
  std::function<void(LoopbackServer&)> serve;  // changes the good set
  std::string location;                        // the file named in the failure
  std::string reason;                          // part of the reason
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class DataUpdateFailure : public DataUpdate, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DataUpdateFailure, LeavesTheOldFolderByteForByte) {
  const FailureCase& c = GetParam();
  c.serve(server_);
  const auto before = Snapshot(folder_.path());
  const auto result = Update();
  ASSERT_FALSE(result.has_value());
  // The location is the published URL of the one file at fault, which tells a bad digest file from
  // bad statistics.
  EXPECT_EQ(result.error().location, server_.base_url() + c.location);
  EXPECT_NE(result.error().reason.find(c.reason), std::string::npos) << result.error().reason;
  // A status such as 404 or 500, a broken body and a stall after connecting all count as reached;
  // UnreachableServerIsToldApart covers the opposite.
  EXPECT_FALSE(result.error().unreachable) << "the server answered";
  EXPECT_EQ(Snapshot(folder_.path()), before);
}

// Sent with status 200, so the status gives no hint and the contents have to be recognised as
// wrong.
const std::string kHtml =
    "<!DOCTYPE html>\n<html><body><h1>Service unavailable</h1></body></html>\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DataUpdateFailure,
    ::testing::Values(
        FailureCase{"WrongDigest",
                    [](LoopbackServer& s) {
                      // A well-formed digest of other bytes. The digest file itself is readable,
                      // so the failure names the statistics file that does not match it.
                      s.Serve("/delegated-apnic-latest.md5",
                              {200, Md5Hex("yesterday's file") + "  delegated-apnic-latest\n"});
                    },
                    "delegated-apnic-latest", "MD5 digest"},
        FailureCase{"HtmlPageInsteadOfDigest",
                    [](LoopbackServer& s) {
                      // Here no digest can be read at all, so the failure names the .md5 file
                      // instead.
                      s.Serve("/delegated-lacnic-latest.md5", {200, kHtml});
                    },
                    "delegated-lacnic-latest.md5", "not an MD5 digest file"},
        FailureCase{"HtmlPageWithItsOwnDigest",
                    [](LoopbackServer& s) {
                      s.Serve("/delegated-lacnic-latest", {200, kHtml});
                      // With a matching digest the page passes that check, and the statistics
                      // check has to refuse it. The bare digest, without a file name after it, is
                      // an accepted form too.
                      s.Serve("/delegated-lacnic-latest.md5", {200, Md5Hex(kHtml)});
                    },
                    "delegated-lacnic-latest", "not a registry statistics file"},
        FailureCase{"AnotherRegistrysFile",
                    [](LoopbackServer& s) {
                      // Index 3 is LACNIC. The file is sound and its digest matches, so the
                      // registry named in its version line is the one thing wrong.
                      const std::string lacnic = NewStatistics()[3];
                      s.Serve("/delegated-apnic-latest", {200, lacnic});
                      s.Serve("/delegated-apnic-latest.md5", {200, Md5Hex(lacnic)});
                    },
                    "delegated-apnic-latest", "names the registry \"lacnic\""},
        FailureCase{"CutOffMidFile",
                    [](LoopbackServer& s) {
                      const std::string ripencc = NewStatistics()[4];
                      // The body stops at half its announced length, so the reason is the
                      // transfer's own error and not a digest mismatch.
                      s.Serve("/delegated-ripencc-latest", {200, ripencc, ripencc.size() / 2});
                    },
                    "delegated-ripencc-latest", "bytes remaining"},
        FailureCase{"CutOffAtALineEnd",
                    [](LoopbackServer& s) {
                      // The digest matches the cut-off file, as a mirror's own would.
                      const std::string cut =
                          "2|apnic|20260213|3|19830613|20260212|+1000\n"
                          "apnic|*|ipv4|*|2|summary\napnic|*|asn|*|1|summary\n"
                          "apnic|JP|ipv4|1.0.16.0|4096|20110412|allocated\n";
                      // The text ends in a complete line and every row is well formed, so only the
                      // counts betray the cut: the summary promises 2 IPv4 records and one row
                      // follows.
                      s.Serve("/delegated-apnic-latest", {200, cut});
                      s.Serve("/delegated-apnic-latest.md5", {200, Md5Hex(cut)});
                    },
                    "delegated-apnic-latest",
                    "cut off or damaged: its summary line says 2 IPv4 records, 1 were read"},
        FailureCase{"MissingFile",
                    [](LoopbackServer& s) {
                      s.Serve("/delegated-arin-extended-latest", {404, "Not Found\n"});
                    },
                    "delegated-arin-extended-latest", "HTTP 404"},
        FailureCase{"MissingDigest",
                    [](LoopbackServer& s) {
                      // A mirror has to supply the digest: without it the update fails, although
                      // the statistics are good. In a local folder the digest is optional, as
                      // FolderUpdate shows.
                      s.Serve("/delegated-ripencc-latest.md5", {404, "Not Found\n"});
                    },
                    "delegated-ripencc-latest.md5", "HTTP 404"},
        FailureCase{"ServerError",
                    [](LoopbackServer& s) {
                      // A server error may pass, so it is tried again; the message counts both
                      // attempts allowed by QuickSettings.
                      s.Serve("/delegated-lacnic-latest", {500, "try later\n"});
                    },
                    "delegated-lacnic-latest", "HTTP 500 (after 2 attempts)"},
        FailureCase{"StalledServer",
                    [](LoopbackServer& s) {
                      // No byte of the body arrives, so the low-speed rule of QuickSettings ends
                      // the transfer after about a second.
                      s.Serve("/delegated-afrinic-latest", {200, "", std::string::npos, true});
                    },
                    "delegated-afrinic-latest", "too slow"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(DataUpdate, SlowTransfersEnd) {
  // The two limits are separate, and each case keeps clear of the other one. A byte every 100 ms
  // is 10 a second, under the limit of 100, with 30 seconds allowed in all; a byte every 50 ms is
  // 20 a second, well over the limit of 1, so only the total time of one second can end it.
  const struct {
    const char* name;
    std::chrono::milliseconds pause;  // after each byte
    long low_speed_bytes;
    std::chrono::milliseconds transfer_timeout;
    const char* reason;
  } cases[] = {
      // 10 bytes a second, below the low-speed limit: ends after one second.
      {"Trickle", std::chrono::milliseconds(100), 100, std::chrono::seconds(30), "too slow"},
      // 20 bytes a second, above the limit, but the whole file would take five seconds.
      {"TooLong", std::chrono::milliseconds(50), 1, std::chrono::seconds(1),
       "not complete within the time allowed, 1 second"},
  };
  for (const auto& c : cases) {
    Reply slow{200, NewStatistics()[0]};
    slow.trickle_pause = c.pause;
    server_.Serve("/delegated-afrinic-latest", slow);
    TransferSettings settings = QuickSettings();
    settings.low_speed_bytes = c.low_speed_bytes;
    settings.transfer_timeout = c.transfer_timeout;
    // Both cases share one fixture, which works because a failed update leaves the folder ready
    // for the next case.
    const auto before = Snapshot(folder_.path());
    const auto result = Update({}, settings);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().location, server_.base_url() + "delegated-afrinic-latest") << c.name;
    EXPECT_NE(result.error().reason.find(c.reason), std::string::npos)
        << c.name << ": " << result.error().reason;
    EXPECT_EQ(Snapshot(folder_.path()), before) << c.name;
  }
}

TEST_F(DataUpdate, UnreachableServerIsToldApart) {
  // Nothing listens at this address, so the connection itself fails and no reply exists to judge.
  const auto result =
      UpdateDataFolder(folder_.path(), MirrorSources(ClosedLoopbackUrl()), QuickSettings(), {});
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().unreachable) << result.error().reason;
}

TEST_F(DataUpdate, FailedReplacementPutsBackTheFilesAlreadyReplaced) {
  // The fourth file cannot be replaced: a folder has its name.
  const auto lacnic = folder_.path() / "delegated-lacnic-latest.vorn";
  std::filesystem::remove(lacnic);
  std::filesystem::create_directory(lacnic);
  // A file inside keeps a plain std::filesystem::remove from clearing the name, which it could do
  // with an empty folder.
  folder_.Write("delegated-lacnic-latest.vorn/inside", "x");
  const auto before = Snapshot(folder_.path());
  const auto result = Update();
  ASSERT_FALSE(result.has_value());
  // The location is still the source's URL; the local path that blocked the replacement stands in
  // the reason.
  EXPECT_EQ(result.error().location, server_.base_url() + "delegated-lacnic-latest");
  EXPECT_NE(result.error().reason.find("cannot replace the old file: " + lacnic.string() +
                                       " is a folder"),
            std::string::npos)
      << result.error().reason;
  EXPECT_FALSE(result.error().unreachable);
  // The newest replacement is undone first: AFRINIC, APNIC and ARIN were replaced in that order,
  // so they come back reversed. RIPE NCC comes after the failing file and was never replaced.
  EXPECT_EQ(result.error().restored,
            (std::vector<std::string>{"delegated-arin-latest.vorn", "delegated-apnic-latest.vorn",
                                      "delegated-afrinic-latest.vorn"}));
  EXPECT_TRUE(result.error().left_new.empty());
  EXPECT_EQ(Snapshot(folder_.path()), before) << "the old contents, and no file more";
}

TEST_F(DataUpdate, RemovesOnlyItsOwnLeftoversOfAKilledRun) {
  // A leftover is the full name of a statistics file in the data folder, then .tmp- or .old-, then
  // six lower-case letters or digits. The other names each miss one part: "notes" has five
  // characters, cc.vorn is not a statistics file, notes.txt has no such ending, and the last lacks
  // .vorn.
  const std::vector<std::string> leftovers = {"delegated-apnic-latest.vorn.tmp-a1b2c3",
                                              "delegated-ripencc-latest.vorn.old-zz9900"};
  std::vector<std::string> others = {"delegated-apnic-latest.vorn.tmp-notes", "cc.vorn.tmp-a1b2c3",
                                     "notes.txt", "delegated-apnic-latest.tmp-a1b2c3"};
#ifndef _WIN32
  // Windows' names ignore case: there this is the leftover's own name.
  others.push_back("delegated-apnic-latest.vorn.tmp-A1B2C3");
#endif
  for (const auto& name : leftovers) {
    folder_.Write(name, "2|apnic|20260213|1|0|0|0\n");
  }
  for (const auto& name : others) {
    folder_.Write(name, "mine\n");
  }
  const auto result = Update();
  ASSERT_TRUE(result.has_value()) << result.error().location << ": " << result.error().reason;
  const auto after = Snapshot(folder_.path());
  for (const auto& name : leftovers) {
    EXPECT_FALSE(after.contains(name)) << name;
  }
  for (const auto& name : others) {
    EXPECT_EQ(after.at(name), "mine\n") << name;
  }
  EXPECT_EQ(after.size(), 7U + others.size());  // the six, the kept index and the others
}

// While one update holds the folder, another fails at once and touches nothing, so that it never
// takes the first one's temporary files for leftovers.
TEST_F(DataUpdate, ASecondUpdateOfTheSameFolderWaitsForNone) {
  // Has the form of a leftover, so it would vanish from the Snapshot if the second update began
  // clearing up before it met the lock.
  folder_.Write("delegated-apnic-latest.vorn.tmp-a1b2c3", "in flight\n");
  const auto before = Snapshot(folder_.path());
  {
    // The Snapshot above was taken without the lock, so the comparisons below also require that
    // holding it adds nothing visible to the folder. The lock is released when this variable goes
    // out of scope, before the last Update.
    const auto held = FolderLock::Take(folder_.path());
    ASSERT_TRUE(held.has_value()) << held.error().reason;
    // The lock is the folder's, not its path's: another spelling of the path meets it too.
    for (const auto& spelling : {folder_.path(), folder_.path() / "."}) {
      const auto result =
          UpdateDataFolder(spelling, MirrorSources(server_.base_url()), QuickSettings(), {});
      ASSERT_FALSE(result.has_value()) << spelling;
      EXPECT_NE(result.error().reason.find("another zorvik-update is updating this folder"),
                std::string::npos)
          << result.error().reason;
      EXPECT_EQ(Snapshot(folder_.path()), before) << spelling;
    }
  }
  EXPECT_TRUE(Update().has_value()) << "the folder is free again once the first one is done";
}

TEST_F(DataUpdate, InterruptedUpdateLeavesTheOldFolder) {
  const auto before = Snapshot(folder_.path());
  std::atomic<bool> last_file_started = false;  // read from the transfer's watch on Windows
  UpdateHooks hooks;
  // RIPE NCC is fetched last, so the cancellation comes when the other four files have already
  // arrived. The old folder must survive even then: nothing may be replaced until the whole set is
  // in. The name compared is the published one, without .vorn.
  hooks.progress = [&](std::string_view file, std::uint64_t, std::uint64_t) {
    if (file == "delegated-ripencc-latest") {
      last_file_started = true;
    }
  };
  hooks.cancelled = [&] { return last_file_started.load(); };
  const auto result = Update(hooks);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().reason, "interrupted");
  EXPECT_EQ(Snapshot(folder_.path()), before);
}

TEST_F(DataUpdate, MissingDataFolderFailsWithoutFetchingEverything) {
  const auto result = UpdateDataFolder(folder_.path() / "absent", MirrorSources(server_.base_url()),
                                       QuickSettings(), {});
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().reason.find("cannot be written"), std::string::npos);
  // Neither taking the lock nor preparing temporary files may create the folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "absent"));
}

// --from: the five files in a local folder.
class FolderUpdate : public ::testing::Test {
 protected:
  // BadFilesLeaveTheOldFolder calls this again between its cases, so it has to overwrite whatever
  // those cases change.
  void SetUp() override {
    WriteOldFolder(data_);
    const auto files = NewStatistics();
    // Registry names, a data-folder name, and one digest file beside its statistics.
    source_.Write("delegated-afrinic-latest", files[0]);
    source_.Write("delegated-apnic-latest.vorn", files[1]);
    source_.Write("delegated-arin-latest", files[2]);
    source_.Write("delegated-lacnic-latest", files[3]);
    source_.Write("delegated-ripencc-latest", files[4]);
    // The form with the file name before the digest; the server tests above use the bare digest
    // and the digest followed by the name.
    source_.Write("delegated-ripencc-latest.md5",
                  "MD5 (delegated-ripencc-latest) = " + Md5Hex(files[4]) + "\n");
  }

  Expected<std::vector<UpdatedFile>, UpdateFailure> Update() {
    // The source folder is looked at anew on each call, so files that a test wrote or removed
    // after SetUp count.
    auto sources = FolderSources(source_.path());
    EXPECT_TRUE(sources.has_value());
    return UpdateDataFolder(data_.path(), *sources, {}, {});
  }

  TestFolder data_;
  TestFolder source_;
};

TEST_F(FolderUpdate, GoodFilesReplaceTheOldOnes) {
  const auto result = Update();
  ASSERT_TRUE(result.has_value()) << result.error().location << ": " << result.error().reason;
  const auto files = NewStatistics();
  const auto after = Snapshot(data_.path());
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    EXPECT_EQ(after.at(std::string(kRegistryFiles[i].file_name)), files[i]);
    // Only index 4, RIPE NCC, has a digest file beside it. The other four are accepted without
    // one, and the result has to say that they were not checked.
    EXPECT_EQ((*result)[i].digest_checked, i == 4);
  }
  EXPECT_EQ(after.size(), 7U);  // and the kept index
}

TEST_F(FolderUpdate, BadFilesLeaveTheOldFolder) {
  // Each case overwrites one source file. The third announces 0 records and has none, so its count
  // agrees, yet a file without IPv4 records is refused. The last has no summary line, so the
  // version line's count of 2 is held against the one row read.
  const struct {
    const char* name;
    const char* bytes;
    const char* reason;
  } cases[] = {
      {"delegated-ripencc-latest.md5", "0123456789abcdef0123456789abcdef\n", "MD5 digest"},
      {"delegated-afrinic-latest", "2|apnic|20260213|1|0|0|0\napnic|JP|ipv4|1.0.0.0|256|1|a\n",
       "names the registry \"apnic\""},
      {"delegated-lacnic-latest", "2|lacnic|20260212|0|19870101|20260212|-0300\n",
       "no IPv4 records"},
      {"delegated-lacnic-latest",
       "2|lacnic|20260212|2|19870101|20260212|-0300\n"
       "lacnic|BR|ipv4|200.0.0.0|65536|19980101|allocated\n",
       "cut off or damaged: its version line says 2 records, 1 were read"},
  };
  for (const auto& c : cases) {
    // Puts the good source back. Otherwise the wrong digest of the first case would remain beside
    // the RIPE NCC file and could fail the later cases for the wrong reason. This is enough
    // because SetUp writes every name that the cases use.
    SetUp();
    source_.Write(c.name, c.bytes);
    const auto before = Snapshot(data_.path());
    const auto result = Update();
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_NE(result.error().reason.find(c.reason), std::string::npos) << result.error().reason;
    EXPECT_EQ(Snapshot(data_.path()), before) << c.name;
  }
}

TEST_F(FolderUpdate, RealFileCutInTheMiddleOfALineIsRefused) {
  const auto real = testing::SharedStatistics("2026-02-13");
  if (real.empty()) {
    GTEST_SKIP() << "no shared statistics on this machine";
  }
  // Binary mode keeps Windows from translating line ends, so the copy has the file's own bytes.
  std::ifstream in(real / "delegated-ripencc-latest", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Looks for the next field separator from a fifth of the way in. The text kept ends just before
  // it, so the last line breaks off between two fields.
  const std::size_t cut = whole.find('|', whole.size() / 5);  // inside a record
  ASSERT_NE(cut, std::string::npos);
  source_.Write("delegated-ripencc-latest", whole.substr(0, cut));
  // This digest belongs to the small file from SetUp; left in place, it would not match and could
  // hide the failure meant here.
  std::filesystem::remove(source_.path() / "delegated-ripencc-latest.md5");
  const auto before = Snapshot(data_.path());
  const auto result = Update();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().location, (source_.path() / "delegated-ripencc-latest").string());
  // 98533 is the IPv4 count in that day's own summary line, so it holds for this set of statistics
  // alone. The expected text stops before the number of records read, which depends on where the
  // cut fell.
  EXPECT_NE(result.error().reason.find("cut off or damaged: its summary line says 98533 IPv4 "
                                       "records, "),
            std::string::npos)
      << result.error().reason;
  EXPECT_EQ(Snapshot(data_.path()), before);
}

TEST_F(FolderUpdate, OnlyRegularFilesAreRead) {
  // A source that names a FIFO or a folder directly, as one could become after the folder was
  // looked at; reading must neither block nor take the folder for a file.
  const std::string other = "is " + testing::MakeOtherThanAFile(source_.path() / "other");
  std::filesystem::create_directory(source_.path() / "folder");
  // The first pair spells out its type so that the element type of the list can be deduced; the
  // second then needs only braces.
  for (const auto& [name, kind] :
       {std::pair<std::string, std::string>{"other", other}, {"folder", "is a folder"}}) {
    // Fresh sources for each round, since the location of index 2, ARIN, is overwritten below.
    // AFRINIC and APNIC before it stay good, so the failure has to undo or hold back a set already
    // begun.
    auto sources = FolderSources(source_.path());
    ASSERT_TRUE(sources.has_value());
    (*sources)[2].location = (source_.path() / name).string();
    const auto before = Snapshot(data_.path());
    const auto result = UpdateDataFolder(data_.path(), *sources, {}, {});
    ASSERT_FALSE(result.has_value()) << name;
    EXPECT_EQ(result.error().location, (*sources)[2].location);
    EXPECT_NE(result.error().reason.find(kind), std::string::npos) << result.error().reason;
    EXPECT_EQ(Snapshot(data_.path()), before) << name;
  }
}

}  // namespace
}  // namespace zorvik
