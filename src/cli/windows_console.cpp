/*
 * Converts the process's wide command line to UTF-8 strings with an argv-like array of pointers
 * into them, and switches the console's output code page to UTF-8 for the lifetime of an object.
 */
#include "cli/windows_console.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace zorvik {
namespace {

std::string Utf8Of(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // The length counts the terminating zero, so 1 is an empty text and 0 a failed conversion.
  if (length <= 1) {
    return {};
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

}  // namespace

Utf8CommandLine::Utf8CommandLine() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) {
      arguments_.push_back(Utf8Of(wide[i]));
    }
    LocalFree(static_cast<HLOCAL>(wide));
  }
  // Pointers are taken only once arguments_ is complete: growing the vector moves its strings, and
  // a short string may hold its characters inside itself.
  for (const std::string& argument : arguments_) {
    pointers_.push_back(argument.c_str());
  }
}

Utf8ConsoleOutput::Utf8ConsoleOutput() {
  DWORD mode = 0;
  const bool to_console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE ||
                          GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
  // With both streams redirected, previous_code_page_ stays 0, which tells the destructor to
  // restore nothing.
  if (to_console) {
    previous_code_page_ = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
  }
}

Utf8ConsoleOutput::~Utf8ConsoleOutput() {
  if (previous_code_page_ != 0) {
    SetConsoleOutputCP(previous_code_page_);
  }
}

}  // namespace zorvik
