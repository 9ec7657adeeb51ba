// zorvik-update as a user runs it: arguments, messages and exit statuses.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "test_folder.hpp"
#include "update/loopback_server.hpp"
#include "update/registry_fixtures.hpp"
#include "update/system_fixtures.hpp"
#include "update/update_program.hpp"

namespace zorvik {
namespace {

using testing::ClosedLoopbackUrl;
using testing::CommandRun;
using testing::LoopbackServer;
using testing::NewStatistics;
using testing::ServeGoodSet;
using testing::Snapshot;
using testing::TestFolder;

using Arguments = std::vector<std::string>;

// Gives each test its own data folder and a server with a good set of statistics and digests.
// Tests then replace single replies or files to make one thing go wrong.
class UpdateCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before any run, so that requests for the loopback server do not go to a proxy named in
    // the environment.
    testing::BypassProxyForLoopback();
    WriteDataFolder(data_, {});
    ServeGoodSet(server_);
  }

  // The data folder's argument and then `more`.
  CommandRun Update(const Arguments& more) const {
    Arguments arguments{"--data", data_.path().string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return testing::RunUpdateProgram(arguments);
  }

  TestFolder data_;
  LoopbackServer server_;
};

TEST_F(UpdateCommand, CompleteUpdateExitsWithZeroAndShowsNoProgressOffATerminal) {
  const CommandRun run = Update({"--mirror", server_.base_url()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The date is the end date in the file's header, 20260212, and not the 20260213 that stands
  // before it.
  EXPECT_NE(run.out.find("delegated-apnic-latest.vorn: 2026-02-12 (was 2000-01-01), 1 IPv4 blocks"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Updated 5 files in " + data_.path().string()), std::string::npos);
  // Index 3 is lacnic in the order of NewStatistics. The file has to arrive byte for byte.
  EXPECT_EQ(Snapshot(data_.path()).at("delegated-lacnic-latest.vorn"), NewStatistics()[3]);
}

// One failure among five files stops the whole update: the other four are served correctly, yet
// none of them may reach the folder.
TEST_F(UpdateCommand, FailedFileExitsWithOneNamingItAndChangesNothing) {
  // Replaces the good reply from SetUp; the .md5 file beside it is still served.
  server_.Serve("/delegated-lacnic-latest", {404, "Not Found\n"});
  const auto before = Snapshot(data_.path());
  const CommandRun run = Update({"--mirror", server_.base_url()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find(server_.base_url() + "delegated-lacnic-latest: the server answered HTTP 404"),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("nothing in " + data_.path().string() + " was changed"),
            std::string::npos);
  // The hint to use --from is for a server that cannot be reached. This one answered, so the hint
  // would mislead.
  EXPECT_EQ(run.err.find("--from"), std::string::npos) << "the server was reached: " << run.err;
  EXPECT_EQ(Snapshot(data_.path()), before);
}

// The port was let go just before, so the connection is refused and the message points to updating
// from a folder.
TEST_F(UpdateCommand, UnreachableServerGetsTheOfflineHint) {
  const auto before = Snapshot(data_.path());
  const CommandRun run = Update({"--mirror", ClosedLoopbackUrl()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zorvik-update --from FOLDER"), std::string::npos) << run.err;
  EXPECT_EQ(Snapshot(data_.path()), before);
}

// The downloads all succeed here; it is putting the files in place that fails, part of the way
// through.
TEST_F(UpdateCommand, FailedReplacementSaysTheOldFilesWerePutBack) {
  const auto lacnic = data_.path() / "delegated-lacnic-latest.vorn";
  std::filesystem::remove(lacnic);
  // A folder under the target's name makes the fourth replacement fail, after afrinic, apnic and
  // arin have gone in.
  std::filesystem::create_directory(lacnic);
  const auto before = Snapshot(data_.path());
  const CommandRun run = Update({"--mirror", server_.base_url()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot replace the old file: " + lacnic.string() + " is a folder\n"),
            std::string::npos)
      << run.err;
  // The restored files are named last replaced first, the reverse of the registry order. The
  // ripencc file comes after lacnic and so is not among them.
  EXPECT_NE(run.err.find("delegated-arin-latest.vorn, delegated-apnic-latest.vorn and "
                         "delegated-afrinic-latest.vorn had been replaced and got the old "
                         "contents back\nzorvik-update: nothing in " +
                         data_.path().string() + " was changed\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("--from"), std::string::npos) << "no hint for a local failure";
  // The snapshot lists the lacnic folder by name, so this also shows that it was left in place.
  EXPECT_EQ(Snapshot(data_.path()), before);
}

TEST_F(UpdateCommand, FromAFolder) {
  const TestFolder source;
  const auto files = NewStatistics();
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Written under the published names and without .md5 files, so the update has only the
    // contents to check.
    source.Write(testing::kPublishedNames[i], files[i]);
  }
  CommandRun run = Update({"--from", source.path().string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("no digest file, content checked"), std::string::npos) << run.out;
  // The names differ on the two sides: delegated-arin-extended-latest in the source becomes
  // delegated-arin-latest.vorn in the data folder.
  EXPECT_EQ(Snapshot(data_.path()).at("delegated-arin-latest.vorn"), files[2]);

  // A registry without its file fails the run with 1, while a source folder that does not exist is
  // a usage error and gives 2.
  std::filesystem::remove(source.path() / "delegated-afrinic-latest");
  run = Update({"--from", source.path().string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("lacks the statistics of afrinic"), std::string::npos) << run.err;

  // Named for what it is, and never opened: reading a FIFO would wait for a writer for ever.
  const auto other = source.path() / "delegated-afrinic-latest";
  const std::string kind = testing::MakeOtherThanAFile(other);
  run = Update({"--from", source.path().string()});
  EXPECT_EQ(run.status, 1);
  // Compares the whole message, so no second complaint about the same file may follow.
  EXPECT_EQ(run.err, "zorvik-update: " + other.string() + " is " + kind + "\n");
}

// Statistics older than those in the folder are refused, and nothing changes, unless
// --allow-older; the 2014 files over the 2026 ones, say.
TEST_F(UpdateCommand, OlderStatisticsAreRefusedUnlessAllowed) {
  // Brings the data folder up to the 2026 statistics first; without them the 2014 file below might
  // not count as older.
  ASSERT_EQ(Update({"--mirror", server_.base_url()}).status, 0);
  const TestFolder source;
  auto files = NewStatistics();
  // Only apnic is made older; the other four are the same files the folder already holds. Its end
  // date is 20140630, which is why the messages say 2014-06-30 and not 2014-07-01.
  files[1] =
      "2|apnic|20140701|1|19830613|20140630|+1000\n"
      "apnic|JP|ipv4|1.0.16.0|4096|20110412|allocated\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    source.Write(testing::kPublishedNames[i], files[i]);
  }
  const auto before = Snapshot(data_.path());
  CommandRun run = Update({"--from", source.path().string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("delegated-apnic-latest: its statistics are of 2014-06-30, older than "
                         "the 2026-02-12 ones in the data folder (--allow-older puts them in)\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Snapshot(data_.path()), before);
  // A shortened option is enough: --allow is taken as --allow-older.
  run = Update({"--from", source.path().string(), "--allow"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("delegated-apnic-latest.vorn: 2014-06-30 (was 2026-02-12), "),
            std::string::npos)
      << run.out;
}

#ifndef _WIN32
// An interrupted update cleans up, leaves the folder as it was, and ends as the shell reports a
// command the signal ended: 130 for SIGINT, 143 for SIGTERM.
TEST_F(UpdateCommand, InterruptedUpdateEndsWith128PlusTheSignal) {
  testing::Reply stalled;
  stalled.stall = true;
  // The server holds this request open until the client closes its end, so the update cannot
  // complete and is still running when the signal comes. Once the program is gone the server is
  // free for the second round.
  server_.Serve("/delegated-arin-extended-latest", stalled);
  const auto before = Snapshot(data_.path());
  // SIGINT is signal 2 and SIGTERM 15, so 128 + 2 = 130 and 128 + 15 = 143.
  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    const CommandRun run =
        testing::RunUpdateProgram({"--data", data_.path().string(), "--mirror", server_.base_url()},
                                  signal, std::chrono::milliseconds(500));
    EXPECT_EQ(run.status, status) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    // The assurance has to be the last thing written, after any cleaning up has been reported.
    EXPECT_TRUE(
        run.err.ends_with("zorvik-update: nothing in " + data_.path().string() + " was changed\n"))
        << run.err;
    EXPECT_EQ(Snapshot(data_.path()), before);
  }
}
#endif

// A mistake in the arguments gives 2, which tells it apart from an update that was tried and
// failed with 1.
TEST_F(UpdateCommand, UsageErrorsExitWithTwo) {
  const TestFolder source;
  const std::string url = server_.base_url();
  const std::string from = source.path().string();
  const std::string data = data_.path().string();
  // Among the rows are both sources at once, folders that do not exist, and time-outs that are
  // zero, not a number or beyond a 32-bit int.
  for (const Arguments& arguments : std::vector<Arguments>{
           {"--data", data, "--mirror", url, "--from", from},
           {"--data", data, "--bogus"},
           {"--data", (data_.path() / "absent").string()},
           {"--data", data, "--from", (source.path() / "absent").string()},
           {"--data", data, "stray"},
           {"--data", "", "--mirror", url},
           {"--data", data, "--mirror", ""},
           {"--data", data, "--from", ""},
           {"--data", data, "--mirror", url, "--timeout", "0"},
           {"--data", data, "--mirror", url, "--timeout", "soon"},
           {"--data", data, "--mirror", url, "--t", "99999999999"},
           {"--data", data, "--a=1"},
       }) {
    // Called directly and not through Update, since some rows need a --data of their own.
    const CommandRun run = testing::RunUpdateProgram(arguments);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(arguments);
    EXPECT_NE(run.err, "") << ::testing::PrintToString(arguments);
  }
  // The server logs each path asked for, even one it answers with 404, so an empty log shows that
  // the arguments were refused before anything was fetched.
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace zorvik
