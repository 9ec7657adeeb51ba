#include "update/windows_text.hpp"

#include <windows.h>

#include <system_error>

namespace zorvik {

std::wstring WideText(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8Text(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

std::string WindowsErrorText(unsigned long error) {
  // The C runtime's system category maps the common Windows codes to errno values.
  const std::error_condition condition =
      std::system_category().default_error_condition(static_cast<int>(error));
  if (condition.category() == std::generic_category()) {
    return condition.message();
  }
  return "Windows error " + std::to_string(error);
}

}  // namespace zorvik
