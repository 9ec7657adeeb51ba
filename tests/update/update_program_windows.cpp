/*
 * Runs the updater through CreateProcessW and returns its exit code with the text of both output
 * streams. The arguments are widened and quoted into one command line, the child inherits three
 * file handles as its standard streams, and the output files are read only after it has ended.
 * Neither the signal nor the delay has an effect here.
 */
#include <windows.h>

#include <fstream>
#include <iterator>

#include "test_folder.hpp"
#include "update/update_program.hpp"
#include "windows/quoted_argument.hpp"

namespace zorvik::testing {
namespace {

std::wstring Wide(const std::string& utf8) {
  // Going through char8_t makes the path decode the bytes as UTF-8; a plain char string would be
  // decoded by the ANSI code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

HANDLE InheritableFile(const std::filesystem::path& path, bool write) {
  // The TRUE marks the handle inheritable, without which the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Windows has no signals to send another process; the interruption is tested elsewhere.
CommandRun RunUpdateProgram(const std::vector<std::string>& arguments, int /*signal*/,
                            std::chrono::milliseconds /*delay*/) {
  const TestFolder scratch;
  const auto out = scratch.path() / "out";
  const auto err = scratch.path() / "err";
  const auto program = std::filesystem::absolute(ZORVIK_UPDATE_EXE).make_preferred();
  std::wstring command_line = testing::QuotedArgument(program.wstring());
  for (const std::string& argument : arguments) {
    command_line += L" " + testing::QuotedArgument(Wide(argument));
  }
  // Reading NUL gives end of file at once.
  const HANDLE in = InheritableFile(L"NUL", false);
  const HANDLE out_file = InheritableFile(out, true);
  const HANDLE err_file = InheritableFile(err, true);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out_file;
  startup.hStdError = err_file;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the mutable buffer from data().
  const bool started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &process) != 0;
  // The child holds its own copies, so these close whether or not it started.
  for (const HANDLE handle : {in, out_file, err_file}) {
    CloseHandle(handle);
  }
  if (!started) {
    return {};
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // The cast turns a crash code such as 0xC0000005 into a negative status, -1073741819.
  return {static_cast<int>(status), FileText(out), FileText(err)};
}

}  // namespace zorvik::testing
