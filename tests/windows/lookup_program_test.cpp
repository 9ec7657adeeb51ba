// zorvik-lookup as Windows starts it: a wide command line, standard handles given by the parent.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_folder.hpp"
#include "windows/quoted_argument.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::TestFolder;
using testing::WriteDataFolder;

namespace fs = std::filesystem;

fs::path Utf8Path(std::string_view text) {
  // The char8_t string is decoded as UTF-8 whatever the ANSI code page, so the Japanese and
  // accented names in these tests survive.
  return fs::path(std::u8string(text.begin(), text.end()));
}

// The absolute path with backslashes serves both as the program to start and as the first argument
// on its command line.
fs::path LookupProgram() { return fs::absolute(ZORVIK_LOOKUP_EXE).make_preferred(); }

// One finished run: the exit status and the raw bytes of both streams, with line ends untouched so
// that tests can tell LF from CRLF.
struct ProgramRun {
  DWORD status = 0;
  std::string out;
  std::string err;
};

HANDLE InheritableFile(const fs::path& path, bool write) {
  // Handles are not inherited by default; the TRUE here lets the child receive this one.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Starts `program` with `arguments` and the given standard handles, which it inherits.
bool StartProgram(const fs::path& program, const std::vector<std::wstring>& arguments, HANDLE in,
                  HANDLE out, HANDLE err, PROCESS_INFORMATION& process) {
  // Windows passes one string, not an array, so the program name and each argument are quoted
  // separately and joined by spaces. The child then splits them back into the same pieces.
  std::wstring command_line = testing::QuotedArgument(program.wstring());
  for (const std::wstring& argument : arguments) {
    command_line += L" " + testing::QuotedArgument(argument);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  // The TRUE turns on handle inheritance, which the standard handles in `startup` depend on. The
  // command line is passed as a mutable buffer because CreateProcessW may modify it.
  return CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process) != 0;
}

// Waits for a started program to end and gives its exit status.
DWORD WaitForExit(PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, INFINITE);
  // Starting from 99 keeps a failed query from looking like success, as the tests expect 0, 1 or
  // 2.
  DWORD status = 99;
  GetExitCodeProcess(process.hProcess, &status);
  // Both handles from CreateProcessW belong to the caller, so `process` must not be used after
  // this function returns.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

// Feeds `input` from a file and collects output in files instead of pipes, so a program that
// writes a lot cannot block while the parent waits for it. A failed start is recorded as a test
// failure and the run comes back with status 0 and empty text.
ProgramRun RunProgram(const fs::path& program, const std::vector<std::wstring>& arguments,
                      std::string_view input = "") {
  const TestFolder scratch;
  const auto in_path = scratch.Write("stdin.txt", input);
  const auto out_path = scratch.path() / "stdout.txt";
  const auto err_path = scratch.path() / "stderr.txt";
  HANDLE in = InheritableFile(in_path, false);
  HANDLE out = InheritableFile(out_path, true);
  HANDLE err = InheritableFile(err_path, true);
  PROCESS_INFORMATION process{};
  ProgramRun run;
  const bool started = StartProgram(program, arguments, in, out, err, process);
  EXPECT_TRUE(started) << "cannot start " << program.string() << ": error " << GetLastError();
  if (started) {
    run.status = WaitForExit(process);
  }
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  run.out = FileBytes(out_path);
  run.err = FileBytes(err_path);
  return run;
}

// A data folder whose country file is UTF-8, so that it reads alike under every code page.
void WriteFixture(const fs::path& folder) {
  const TestFolder staging;
  DataFiles files;
  files.countries = "\xef\xbb\xbf日本\tJP\r\nΕλλάδα\tGR\r\nUnited States\tUS\r\n";
  files.apnic = "apnic|JP|ipv4|125.58.192.0|8192|20050101|allocated\n";
  files.arin = "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated\n";
  files.ripencc = "ripencc|GR|ipv4|62.1.0.0|65536|19980101|allocated\n";
  WriteDataFolder(staging, files);
  // The copy creates only the last folder of the path, so its parents must exist first, as for
  // "data" inside a program folder not yet made.
  fs::create_directories(folder.parent_path());
  fs::copy(staging.path(), folder);
}

// Code page 932 has no é and 1252 no katakana: only the wide command line carries this name
// whole.
const fs::path kWideName = Utf8Path("データ café");

TEST(WindowsLookupProgram, DataFolderNamedOnTheCommandLine) {
  const TestFolder outer;
  const auto data = outer.path() / kWideName;
  WriteFixture(data);
  const ProgramRun arguments = RunProgram(
      LookupProgram(), {L"--data", data.wstring(), L"8.8.8.8", L"125.58.193.3", L"62.1.2.3"});
  EXPECT_EQ(arguments.err, "");
  EXPECT_EQ(arguments.status, 0U);
  // UTF-8 with LF line ends, as everywhere.
  EXPECT_EQ(arguments.out,
            "8.8.8.8\tUS\tUnited States\n125.58.193.3\tJP\t日本\n62.1.2.3\tGR\tΕλλάδα\n");

  // Without address arguments the program reads standard input. The lines mix CRLF with a last
  // line that has no line end, and the bad line in the middle must not stop the one after it.
  const ProgramRun input = RunProgram(LookupProgram(), {L"--data", data.wstring()},
                                      "8.8.8.8\r\nnot an address\r\n125.58.193.3");
  EXPECT_EQ(input.status, 1U);
  // The rejected line keeps its place in the output with empty code and name fields, so output
  // lines still match input lines one to one.
  EXPECT_EQ(input.out, "8.8.8.8\tUS\tUnited States\nnot an address\t\t\n125.58.193.3\tJP\t日本\n");
  EXPECT_EQ(input.err,
            "zorvik-lookup: line 2: not an address (part 1 is not one to three decimal digits): "
            "not an address\n");
}

TEST(WindowsLookupProgram, ReadsTheDataFolderBesideItself) {
  const TestFolder outer;
  const auto installed = outer.path() / kWideName;
  // The program is copied next to a folder called "data" and run without --data, so the answer can
  // only come from finding its own location, here under a name no single code page holds.
  WriteFixture(installed / "data");
  const auto program = installed / "zorvik-lookup.exe";
  fs::copy_file(LookupProgram(), program);
  const ProgramRun run = RunProgram(program, {L"125.58.193.3"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "125.58.193.3\tJP\t日本\n");
}

TEST(WindowsLookupProgram, FolderThatCannotBeLoadedIsStatusTwoNamingTheFile) {
  const TestFolder outer;
  const auto data = outer.path() / kWideName;
  WriteFixture(data);
  fs::remove(data / "delegated-lacnic-latest.vorn");
  const ProgramRun run = RunProgram(LookupProgram(), {L"--data", data.wstring(), L"8.8.8.8"});
  EXPECT_EQ(run.status, 2U);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("データ café\\delegated-lacnic-latest.vorn: No such file or directory"),
            std::string::npos)
      << run.err;
}

// The reader of the output goes away early: the program ends quietly, as with SIGPIPE elsewhere.
TEST(WindowsLookupProgram, ClosedOutputPipeEndsQuietly) {
  const TestFolder outer;
  const auto data = outer.path() / kWideName;
  WriteFixture(data);
  std::string input;
  // Two million lines are 16 MB of input and would give 25 bytes of output each, about 50 MB. That
  // is far more than the pipe buffers, so the program is still writing when the reader leaves.
  for (int i = 0; i < 2000000; ++i) {
    input += "8.8.8.8\n";
  }
  const auto in_path = outer.Write("big.txt", input);
  const auto err_path = outer.path() / "stderr.txt";
  HANDLE in = InheritableFile(in_path, false);
  HANDLE err = InheritableFile(err_path, true);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE pipe_read = nullptr;
  HANDLE pipe_write = nullptr;
  ASSERT_TRUE(CreatePipe(&pipe_read, &pipe_write, &inherit, 0));
  // The child must not inherit the read end. If it held a copy, closing ours would not break the
  // pipe, and the child would block on a full buffer while the test waited forever.
  SetHandleInformation(pipe_read, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(
      StartProgram(LookupProgram(), {L"--data", data.wstring()}, in, pipe_write, err, process));
  // With the parent's write end closed, a child that dies before writing ends the read below
  // instead of leaving it to hang.
  CloseHandle(pipe_write);
  char first[64];
  DWORD got = 0;
  // This blocks until the first output arrives, which proves the program was writing before the
  // pipe is broken.
  EXPECT_TRUE(ReadFile(pipe_read, first, sizeof first, &got, nullptr));
  // This was the last read end, so the child's next write fails.
  CloseHandle(pipe_read);
  const DWORD status = WaitForExit(process);
  CloseHandle(in);
  CloseHandle(err);
  EXPECT_GT(got, 0U);
  EXPECT_EQ(status, 0U);
  EXPECT_EQ(FileBytes(err_path), "");
}

TEST(WindowsLookupProgram, UsageErrorsAreStatusTwo) {
  EXPECT_EQ(RunProgram(LookupProgram(), {L"--no-such-option"}).status, 2U);
  // The address is valid, so the refusal comes from giving the two options together.
  EXPECT_EQ(RunProgram(LookupProgram(), {L"--json", L"--explain", L"1.2.3.4"}).status, 2U);
  const ProgramRun version = RunProgram(LookupProgram(), {L"--version"});
  EXPECT_EQ(version.status, 0U);
  EXPECT_NE(version.out.find("zorvik-lookup"), std::string::npos);
  EXPECT_EQ(RunProgram(LookupProgram(), {L"--help"}).status, 0U);
}

}  // namespace
}  // namespace zorvik
