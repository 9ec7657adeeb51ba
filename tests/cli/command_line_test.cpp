// zorvik-lookup's command line as users of GNU tools expect it, run as a process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/program_run.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::ProgramRun;
using testing::RunLookupProgram;
using testing::TestFolder;
using testing::WriteDataFolder;

// Gives each test a fresh data folder with one block for US and one for AU, so a test may alter
// the files. The registry files have no version line, which HelpAndVersion relies on for its
// missing date. The inputs file lies in a second folder, apart from the data.
class LookupCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    DataFiles files;
    files.countries = "United States\tUS\r\nAustralia\tAU\r\n";
    files.apnic = "apnic|AU|ipv4|1.1.1.0|256|20110811|assigned\n";
    files.arin = "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated\n";
    WriteDataFolder(data_, files);
    inputs_ = scratch_.Write("inputs.txt", "1.1.1.1\nbad\n").string();
  }

  // The command with --data first; `arguments` are shell words.
  ProgramRun Run(const std::string& arguments, const std::string& input = "") const {
    // Only the folder is quoted here. A test must quote its own arguments where they hold blanks,
    // brackets or other characters special to the shell.
    return RunLookupProgram("--data '" + data_.path().string() + "' " + arguments, input);
  }

  TestFolder data_;
  TestFolder scratch_;
  std::string inputs_;
};

// The rest of an answer line after the input, line end included. It is a plain pointer, so a
// literal before it must be made a std::string first for + to work.
constexpr const char* kUs = "\tUS\tUnited States\n";

TEST_F(LookupCommandLine, EveryArgumentIsOneInputAsItStands) {
  struct Case {
    std::string arguments;
    std::string out;
    std::string err;  // what standard error holds, in part
  };
  const Case cases[] = {
      {"'[8.8.8.8,1.1.1.1]'", "[8.8.8.8,1.1.1.1]\t\t\n", "argument 1: not an address"},
      {"'[8.8.8.8]'", "[8.8.8.8]\t\t\n", "argument 1: not an address"},
      {"'[]'", "[]\t\t\n", "argument 1: not an address"},
      {"'' 8.8.8.8", std::string("\t\t\n8.8.8.8") + kUs, "argument 1: not an address"},
      {"'8.8.8.8 1.1.1.1'", "8.8.8.8 1.1.1.1\t\t\n", "argument 1: not an address"},
      {"-- --json -1.2.3.4", "--json\t\t\n-1.2.3.4\t\t\n", "argument 2: not an address"},
  };
  for (const Case& test : cases) {
    // The address on standard input must not show up in the output, since inputs given as
    // arguments keep it from being read.
    const ProgramRun run = Run(test.arguments, "8.8.8.8\n");
    EXPECT_EQ(run.status, 1) << test.arguments;
    EXPECT_EQ(run.out, test.out) << test.arguments;
    EXPECT_NE(run.err.find("zorvik-lookup: " + test.err), std::string::npos)
        << test.arguments << ": " << run.err;
  }
}

// Only four decimal parts from 0 to 255 are an IPv4 address; --lenient reads as the window.
TEST_F(LookupCommandLine, StrictAddressesUnlessLenient) {
  // Each text is refused for its form or for a part out of range, and is still echoed with empty
  // code and name, so output rows match inputs one to one.
  for (const std::string text : {"...", "a.b.c.d", "1.2.3.4.5", "8.8.8.8:53", "0x8.8.8.8",
                                 "{8.8.8.8}", "8.8.8.8/x", "8.8.8", "8.8.8.256", "8. 8.8.8"}) {
    const ProgramRun run = Run("'" + text + "'");
    EXPECT_EQ(run.status, 1) << text;
    EXPECT_EQ(run.out, text + "\t\t\n");
    EXPECT_TRUE(run.err.starts_with("zorvik-lookup: argument 1: not an address (")) << run.err;
  }
  // The strict reading does accept blanks around an address and full-width digits and stops. The
  // input is echoed as typed except that its tab is escaped, which keeps the tab-separated columns
  // intact.
  const ProgramRun blanks = Run("' 8.8.8.8\t' '８．８．８．８'");
  EXPECT_EQ(blanks.status, 0) << blanks.err;
  EXPECT_EQ(blanks.out, std::string(" 8.8.8.8\\t") + kUs + "８．８．８．８" + kUs);
  const ProgramRun lenient = Run("--lenient '1.1.1.1.5' '8. 8.8.8'");
  EXPECT_EQ(lenient.status, 0) << lenient.err;
  EXPECT_EQ(lenient.out, std::string("1.1.1.1.5\tAU\tAustralia\n8. 8.8.8") + kUs);
}

// Inputs from the arguments, standard input ("-") and files, in the order given.
TEST_F(LookupCommandLine, InputsComeFromArgumentsStandardInputAndFilesInOrder) {
  // The same file is named twice, the second time by a shortened option, with "-" between. It must
  // be read afresh each time, and standard input must take its turn in the middle.
  const ProgramRun run = Run("8.8.8.8 --file '" + inputs_ + "' - --fi='" + inputs_ + "'", "x\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            std::string("8.8.8.8") + kUs +
                "1.1.1.1\tAU\tAustralia\nbad\t\t\nx\t\t\n1.1.1.1\tAU\tAustralia\nbad\t\t\n");
  // Messages follow input order as well. A file's are marked with its path and line, those of
  // standard input with the line alone.
  EXPECT_EQ(run.err, "zorvik-lookup: " + inputs_ +
                         ":2: not an address (part 1 is not one to three " +
                         "decimal digits): bad\nzorvik-lookup: line 1: not an address (part 1 is " +
                         "not one to three decimal digits): x\nzorvik-lookup: " + inputs_ +
                         ":2: not an address (part 1 is not one to three decimal digits): bad\n");
  // A file that cannot be read is an error; the other inputs are still answered.
  const ProgramRun missing = Run("--file /nonexistent/inputs 8.8.8.8");
  // Status 2 wins even though the one address was answered, so a script can tell an unread file
  // from a bad input, which gives 1.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, std::string("8.8.8.8") + kUs);
  EXPECT_EQ(missing.err,
            "zorvik-lookup: cannot open /nonexistent/inputs: No such file or directory\n");
  // With no input named, standard input is read.
  EXPECT_EQ(Run("--json", "8.8.8.8\n").out.substr(0, 19), "{\"input\":\"8.8.8.8\",");
}

TEST_F(LookupCommandLine, LongOptionsTheGnuWay) {
  struct Case {
    std::string arguments;
    std::string out;  // the start of standard output
  };
  // Options may be cut to any unambiguous start: --exp is --explain, --js is --json, --le is
  // --lenient. Under --asn a bare number is a valid input, so 15169 ends with status 0 although
  // the data holds nothing for it; only an input that cannot be read gives 1.
  const Case cases[] = {
      {"--exp 8.8.8.8", "8.8.8.8\tUS\tUnited States\tarin\t"},
      {"8.8.8.8 --js", "{\"input\":\"8.8.8.8\""},  // an option after an operand
      {"--asn --le 15169", "15169\t\t\n"},
  };
  for (const Case& test : cases) {
    const ProgramRun run = Run(test.arguments);
    EXPECT_EQ(run.status, 0) << test.arguments << ": " << run.err;
    EXPECT_TRUE(run.out.starts_with(test.out)) << test.arguments << ": " << run.out;
  }
  const std::string folder = "'" + data_.path().string() + "'";
  for (const std::string& arguments : {"--da " + folder, "--data=" + folder}) {
    // Run would put its own --data in front, so the program is called directly to test the two
    // spellings of that option.
    const ProgramRun run = RunLookupProgram(arguments + " 8.8.8.8");
    EXPECT_EQ(run.out, std::string("8.8.8.8") + kUs) << arguments << ": " << run.err;
  }
}

TEST_F(LookupCommandLine, UsageErrorsNameTheProgramAndPointToHelp) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  // An abbreviated option is reported by its full name, as --e=1 shows. The last two cases are
  // options valid alone but not in that combination.
  const Case cases[] = {
      {"--no-such-option", "unrecognized option '--no-such-option'"},
      {"--e=1", "option '--explain' doesn't allow an argument"},
      {"--data", "option '--data' requires an argument"},
      {"-x", "invalid option -- 'x'"},
      {"--json --explain 8.8.8.8", "--json and --explain cannot be given together"},
      {"--check 8.8.8.8", "--check takes no inputs"},
  };
  for (const Case& test : cases) {
    // No data folder is given: the arguments are judged first, so the usage message must open
    // standard error rather than a complaint about data.
    const ProgramRun run = RunLookupProgram(test.arguments);
    EXPECT_EQ(run.status, 2) << test.arguments;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("zorvik-lookup: " + test.message)) << run.err;
    EXPECT_TRUE(run.err.ends_with("\nTry 'zorvik-lookup --help' for more information.\n"))
        << run.err;
  }
}

TEST_F(LookupCommandLine, HelpAndVersion) {
  const ProgramRun help = RunLookupProgram("--he");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: zorvik-lookup [OPTION]... [INPUT]...\n")) << help.out;
  for (const char* option : {"--data=FOLDER", "--file=FILE", "--lenient", "--check", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const ProgramRun version = RunLookupProgram("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("zorvik-lookup " ZORVIK_VERSION "\n")) << version.out;
  // And the data's age: each registry file's date, or that it has none.
  const ProgramRun with_data = Run("--version");
  // The fixture's apnic file exists but has no version line, and is listed without a date instead
  // of failing the command.
  EXPECT_NE(with_data.out.find("\n  delegated-apnic-latest.vorn      (no date: missing or not a "
                               "registry file)\n"),
            std::string::npos)
      << with_data.out;
  std::filesystem::remove(data_.path() / "delegated-arin-latest.vorn");
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before the program runs. The date expected is the sixth field, 20260212, not the third,
  // 20260213.
  std::ofstream(data_.path() / "delegated-arin-latest.vorn")
      << "2|arin|20260213|76115|19830101|20260212|+0000\n";
  EXPECT_NE(Run("--vers").out.find("\n  delegated-arin-latest.vorn       2026-02-12\n"),
            std::string::npos);
}

// The data folder is --data, else ZORVIK_DATA, else the user's folder when it holds the data,
// else the one beside the program (in the build, the country file alone).
TEST_F(LookupCommandLine, DataFolderOrderAndTheCommandThatFetchesMissingData) {
  const TestFolder xdg;
  // The program looks for a folder named zorvik inside XDG_DATA_HOME, so a link of that name makes
  // the fixture's data the user's folder.
  std::filesystem::create_directory_symlink(data_.path(), xdg.path() / "zorvik");
  // Serves in two ways. As XDG_DATA_HOME it has no zorvik folder inside, so the user's folder
  // drops out of the search; as --data it is a folder with the country file but no registry files.
  const TestFolder empty_xdg;
  empty_xdg.Write("cc.vorn", "Japan\tJP\n");
  struct Case {
    const char* name;
    std::string option;
    // Null means the variable is unset.
    const char* zorvik_data;
    std::filesystem::path xdg_data_home;
    std::string out;
    std::string err;
  };
  const std::string folder = data_.path().string();
  // In the success cases the sources ranked lower cannot answer, or those ranked higher are
  // absent, so the right answer shows which folder was used. The fourth case has good data in the
  // user's folder, yet must fail: a folder named by --data is not replaced by another. The
  // suggested command repeats --data only when the user gave it.
  const Case cases[] = {
      {"--data", "--data '" + folder + "'", "/nonexistent", empty_xdg.path(),
       std::string("8.8.8.8") + kUs, ""},
      {"ZORVIK_DATA", "", folder.c_str(), empty_xdg.path(), std::string("8.8.8.8") + kUs, ""},
      {"the user's folder", "", nullptr, xdg.path(), std::string("8.8.8.8") + kUs, ""},
      {"--data without the registries' files", "--data '" + empty_xdg.path().string() + "'",
       nullptr, xdg.path(), "",
       "to fetch the registries' statistics, run: zorvik-update --data '" +
           empty_xdg.path().string() + "'\n"},
      {"beside the program, without the data", "", nullptr, empty_xdg.path(), "",
       "to fetch the registries' statistics, run: zorvik-update\n"},
  };
  for (const Case& test : cases) {
    if (test.zorvik_data != nullptr) {
      setenv("ZORVIK_DATA", test.zorvik_data, 1);
    } else {
      unsetenv("ZORVIK_DATA");
    }
    setenv("XDG_DATA_HOME", test.xdg_data_home.c_str(), 1);
    // Called without Run, whose --data would hide the order under test. The program inherits the
    // variables set just above.
    const ProgramRun run = RunLookupProgram(test.option + " 8.8.8.8");
    EXPECT_EQ(run.out, test.out) << test.name;
    EXPECT_EQ(run.status, test.out.empty() ? 2 : 0) << test.name;
    EXPECT_TRUE(run.err.ends_with(test.err)) << test.name << ": " << run.err;
  }
  // The environment belongs to the whole test process, so the variables are removed before later
  // tests start the program.
  unsetenv("ZORVIK_DATA");
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace zorvik
