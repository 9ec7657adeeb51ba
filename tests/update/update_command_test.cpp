// zorvik-update as a user runs it: arguments, messages and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "test_folder.hpp"
#include "update/loopback_server.hpp"
#include "update/registry_fixtures.hpp"

namespace zorvik {
namespace {

using testing::ClosedLoopbackUrl;
using testing::LoopbackServer;
using testing::NewStatistics;
using testing::ServeGoodSet;
using testing::Snapshot;
using testing::TestFolder;

struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UpdateCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("no_proxy", "127.0.0.1", 1);
    WriteDataFolder(data_, {});
    ServeGoodSet(server_);
  }

  CommandRun Update(const std::string& arguments) {
    const auto out = output_.path() / "out";
    const auto err = output_.path() / "err";
    const std::string command = std::string(ZORVIK_UPDATE_EXE) + " " + arguments + " >" +
                                out.string() + " 2>" + err.string() + " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, FileText(out), FileText(err)};
  }

  std::string DataArgument() const { return "--data " + data_.path().string(); }

  TestFolder data_;
  TestFolder output_;
  LoopbackServer server_;
};

TEST_F(UpdateCommand, CompleteUpdateExitsWithZeroAndShowsNoProgressOffATerminal) {
  const CommandRun run = Update(DataArgument() + " --mirror " + server_.base_url());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("delegated-apnic-latest.vorn: 1 IPv4 blocks"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Updated 5 files in " + data_.path().string()), std::string::npos);
  EXPECT_EQ(Snapshot(data_.path()).at("delegated-lacnic-latest.vorn"), NewStatistics()[3]);
}

TEST_F(UpdateCommand, FailedFileExitsWithOneNamingItAndChangesNothing) {
  server_.Serve("/delegated-lacnic-latest", {404, "Not Found\n"});
  const auto before = Snapshot(data_.path());
  const CommandRun run = Update(DataArgument() + " --mirror " + server_.base_url());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find(server_.base_url() + "delegated-lacnic-latest: the server answered HTTP 404"),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("nothing in " + data_.path().string() + " was changed"),
            std::string::npos);
  EXPECT_EQ(run.err.find("--from"), std::string::npos) << "the server was reached: " << run.err;
  EXPECT_EQ(Snapshot(data_.path()), before);
}

TEST_F(UpdateCommand, UnreachableServerGetsTheOfflineHint) {
  const auto before = Snapshot(data_.path());
  const CommandRun run = Update(DataArgument() + " --mirror " + ClosedLoopbackUrl());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zorvik-update --from FOLDER"), std::string::npos) << run.err;
  EXPECT_EQ(Snapshot(data_.path()), before);
}

TEST_F(UpdateCommand, FailedReplacementSaysTheOldFilesWerePutBack) {
  const auto lacnic = data_.path() / "delegated-lacnic-latest.vorn";
  std::filesystem::remove(lacnic);
  std::filesystem::create_directory(lacnic);
  const auto before = Snapshot(data_.path());
  const CommandRun run = Update(DataArgument() + " --mirror " + server_.base_url());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot replace the old file: " + lacnic.string() + " is a folder\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("delegated-arin-latest.vorn, delegated-apnic-latest.vorn and "
                         "delegated-afrinic-latest.vorn had been replaced and got the old "
                         "contents back\nzorvik-update: nothing in " +
                         data_.path().string() + " was changed\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("--from"), std::string::npos) << "no hint for a local failure";
  EXPECT_EQ(Snapshot(data_.path()), before);
}

TEST_F(UpdateCommand, FromAFolder) {
  const TestFolder source;
  const auto files = NewStatistics();
  for (std::size_t i = 0; i < files.size(); ++i) {
    source.Write(testing::kPublishedNames[i], files[i]);
  }
  CommandRun run = Update(DataArgument() + " --from " + source.path().string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("no digest file, content checked"), std::string::npos) << run.out;
  EXPECT_EQ(Snapshot(data_.path()).at("delegated-arin-latest.vorn"), files[2]);

  std::filesystem::remove(source.path() / "delegated-afrinic-latest");
  run = Update(DataArgument() + " --from " + source.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("lacks the statistics of afrinic"), std::string::npos) << run.err;

  // Named for what it is, and never opened: reading a FIFO would wait for a writer for ever.
  const auto fifo = source.path() / "delegated-afrinic-latest";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  run = Update(DataArgument() + " --from " + source.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zorvik-update: " + fifo.string() + " is a FIFO\n");
}

TEST_F(UpdateCommand, UsageErrorsExitWithTwo) {
  const TestFolder source;
  for (const std::string& arguments :
       {DataArgument() + " --mirror " + server_.base_url() + " --from " + source.path().string(),
        DataArgument() + " --bogus", std::string("--data ") + data_.path().string() + "/absent",
        DataArgument() + " --from " + source.path().string() + "/absent", DataArgument() + " stray",
        "--data '' --mirror " + server_.base_url(), DataArgument() + " --mirror ''",
        DataArgument() + " --from ''",
        DataArgument() + " --mirror " + server_.base_url() + " --timeout 0",
        DataArgument() + " --mirror " + server_.base_url() + " --timeout soon"}) {
    const CommandRun run = Update(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_NE(run.err, "") << arguments;
  }
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace zorvik
