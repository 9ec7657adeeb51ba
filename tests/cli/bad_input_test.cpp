// zorvik-lookup given what a user may give it: a broken data folder, long text, NUL bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/input_text.hpp"
#include "cli/lookup_command.hpp"
#include "cli/program_run.hpp"
#include "temp_files.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using namespace std::string_view_literals;
using testing::DataFiles;
using testing::ProgramRun;
using testing::RunLookupProgram;
using testing::RunLookupProgramOn;
using testing::TestFolder;
using testing::WriteDataFolder;

DataFiles Fixture() {
  DataFiles files;
  files.countries = "\x93\xfa\x96\x7b\tJP\r\nUnited States\tUS\r\nAustralia\tAU\r\n";
  files.apnic =
      "apnic|JP|ipv4|125.58.192.0|8192|20050101|allocated\n"
      "apnic|AU|ipv4|1.2.3.0|256|20110101|assigned\n";
  files.arin = "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated\n";
  return files;
}

std::string DataOption(const std::filesystem::path& folder) {
  return "--data '" + folder.string() + "'";
}

TEST(BadDataFolder, EachCaseEndsWithStatusTwoNamingTheFileAndTheReason) {
  struct Case {
    std::string_view name;
    std::function<std::filesystem::path(const TestFolder&)> make;  // gives the --data folder
    std::string_view file;
    std::string_view reason;
    bool needs_permissions = false;
  };
  const Case cases[] = {
      {"missing folder", [](const TestFolder& f) { return f.path() / "nowhere"; }, "cc.vorn",
       "No such file or directory"},
      {"a file given as the folder",
       [](const TestFolder& f) { return f.Write("data", "Japan\tJP\r\n"); }, "cc.vorn",
       "Not a directory"},
      {"a folder in place of the country file",
       [](const TestFolder& f) {
         WriteDataFolder(f, Fixture());
         std::filesystem::remove(f.path() / "cc.vorn");
         std::filesystem::create_directory(f.path() / "cc.vorn");
         return f.path();
       },
       "cc.vorn", "is a folder, not a file"},
      {"a registry file without read permission",
       [](const TestFolder& f) {
         WriteDataFolder(f, Fixture());
         std::filesystem::permissions(f.path() / "delegated-lacnic-latest.vorn",
                                      std::filesystem::perms::none);
         return f.path();
       },
       "delegated-lacnic-latest.vorn", "Permission denied", true},
  };
  for (const Case& test : cases) {
    if (test.needs_permissions && geteuid() == 0) {
      std::printf("skipped \"%.*s\": running as root, where permission bits do not stop reading\n",
                  static_cast<int>(test.name.size()), test.name.data());
      continue;
    }
    const TestFolder folder;
    const auto data = test.make(folder);
    for (const std::string& arguments : {DataOption(data) + " 8.8.8.8", DataOption(data)}) {
      const ProgramRun run = RunLookupProgram(arguments, "8.8.8.8\n");
      EXPECT_EQ(run.status, kUsageOrDataError) << test.name;
      EXPECT_EQ(run.out, "") << test.name;
      const std::string message =
          "zorvik-lookup: cannot load the data: " + (data / test.file).string() + ": " +
          std::string(test.reason) + "\n";
      EXPECT_EQ(run.err, message) << test.name;
    }
  }
}

TEST(BadDataFolder, EmptyAndNoiseRegistryFilesAreStatusTwoNamingTheFile) {
  const TestFolder folder;
  DataFiles files = Fixture();
  std::mt19937 random(6);
  files.lacnic = "\x1b[2J\x01";  // a terminal escape and a control byte, then noise
  for (int i = 0; i < 4096; ++i) {
    files.lacnic += static_cast<char>(random() & 0xFF);
  }
  WriteDataFolder(folder, files);
  const ProgramRun run = RunLookupProgram(DataOption(folder.path()) + " --check");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("delegated-lacnic-latest.vorn: holds no statistics of lacnic"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
}

// Typed text as long as a line of standard input may be, and longer on the command line,
// which the system bounds: both are read by the lenient address rules (--lenient).
TEST(LongText, LongTextIsAnsweredByTheRules) {
  const TestFolder folder;
  WriteDataFolder(folder, Fixture());
  struct Case {
    std::string text;
    std::string_view answer;  // CC<TAB>NAME
    bool address;
  };
  for (const std::size_t length : {kLongestInputLine, std::size_t{10'000}}) {
    const Case cases[] = {
        {"1.2.3." + std::string(length - 6, '0'), "AU\tAustralia", true},        // leading zeros
        {"1.2.3" + std::string(length - 7, ' ') + ".4", "AU\tAustralia", true},  // blanks in a part
        {"8.8.8.8x" + std::string(length - 8, 'x'), "US\tUnited States", true},
        {"8.8.8." + std::string(length - 6, '9'), "\t", false},  // part 4 is above 255
        {std::string(length, '.'), "\t", true},                  // 0.0.0.0, which no block holds
        {std::string(length, '1'), "\t", false},                 // one part
    };
    for (const Case& test : cases) {
      ASSERT_EQ(test.text.size(), length);
      const std::string expected = test.text + "\t" + std::string(test.answer) + "\n";
      std::vector<ProgramRun> runs = {
          RunLookupProgram(DataOption(folder.path()) + " --lenient '" + test.text + "'")};
      if (length <= kLongestInputLine) {
        runs.push_back(
            RunLookupProgram(DataOption(folder.path()) + " --lenient", test.text + "\r\n"));
      }
      for (const ProgramRun& run : runs) {
        EXPECT_EQ(run.status, test.address ? kAllAddresses : kSomeNotAddresses) << test.answer;
        EXPECT_TRUE(run.out == expected) << test.text.substr(0, 20) << "...";
        if (!test.address) {
          // The message quotes the whole text.
          EXPECT_NE(run.err.find(": " + test.text + "\n"), std::string::npos);
        }
      }
    }
  }
}

// One line of 64 MiB on standard input: not an address, never held whole, shown by its start,
// and the line after it answered as usual.
TEST(LongText, HugeLineOnStandardInputIsNotKept) {
  const TestFolder folder;
  WriteDataFolder(folder, Fixture());
  const std::size_t huge = std::size_t{64} << 20U;
  std::string input(huge, 'x');
  input += "\n8.8.8.8\nbad\n";
  const TestFolder scratch;
  const auto input_path = scratch.Write("huge.txt", input);
  input = std::string();
  const ProgramRun run = RunLookupProgramOn(DataOption(folder.path()), input_path.string());
  const std::string shown(kShownOfLongLine, 'x');
  EXPECT_EQ(run.status, kSomeNotAddresses);
  EXPECT_EQ(run.out, shown + "\t\t\n8.8.8.8\tUS\tUnited States\nbad\t\t\n");
  EXPECT_EQ(run.err, "zorvik-lookup: line 1: not an address (longer than 4096 bytes): " + shown +
                         "\nzorvik-lookup: line 3: not an address (part 1 is not one to three "
                         "decimal digits): bad\n");
  // Far below the line's own size: what a run on a few lines takes, and a few chunks of input.
  const ProgramRun small = RunLookupProgram(DataOption(folder.path()), "8.8.8.8\n");
  EXPECT_LT(run.peak_kib, small.peak_kib + 8 * 1024) << small.peak_kib;
}

// Output that cannot be written is an error, of the lookups and of --check alike: standard
// output on /dev/full, a device that is always full.
TEST(FullOutput, EveryCommandReportsItAndEndsWithStatusTwo) {
  const TestFolder folder;
  WriteDataFolder(folder, Fixture());
  const TestFolder scratch;
  const auto in = scratch.Write("stdin", "8.8.8.8\n");
  const auto err = scratch.path() / "stderr";
  for (const std::string arguments : {"8.8.8.8", "", "--check"}) {
    const std::string command = "'" + std::string(ZORVIK_LOOKUP_EXE) + "' " +
                                DataOption(folder.path()) + " " + arguments + " <'" + in.string() +
                                "' >/dev/full 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == kUsageOrDataError) << arguments;
    EXPECT_EQ(testing::ReadFile(err),
              "zorvik-lookup: cannot write the output: No space left on device\n")
        << arguments;
  }
}

// A NUL byte in typed text is a character like a letter: after a part's digits the lenient
// reading ignores it, the strict one refuses it, and the input is echoed whole, the NUL escaped on
// standard output and as it is in the message.
TEST(NulBytes, TypedTextWithNulIsReadLikeOtherCharacters) {
  const TestFolder folder;
  WriteDataFolder(folder, Fixture());
  const ProgramRun plain = RunLookupProgram(DataOption(folder.path()) + " --lenient",
                                            "8.8.8.8\0\n1.2\0.3.4\n\0\n\0"
                                            "1.2.3.4\n"sv);
  EXPECT_EQ(plain.out,
            "8.8.8.8\\x00\tUS\tUnited States\n"
            "1.2\\x00.3.4\tAU\tAustralia\n"
            "\\x00\t\t\n"
            "\\x001.2.3.4\t\t\n"sv);  // a part that starts with NUL is 0: 0.2.3.4
  EXPECT_EQ(plain.err, "zorvik-lookup: line 3: not an address (fewer than four parts): \0\n"sv);
  EXPECT_EQ(plain.status, kSomeNotAddresses);

  const ProgramRun json = RunLookupProgram(DataOption(folder.path()) + " --json", "8.8.8.8\0\n"sv);
  EXPECT_EQ(json.out.substr(0, 32), "{\"input\":\"8.8.8.8\\u0000\",\"found\"");
  EXPECT_EQ(json.status, kSomeNotAddresses);
}

}  // namespace
}  // namespace zorvik
