#include "ui/win32/message_boxes.hpp"

#include <string>

namespace zorvik {
namespace {

void ShowBox(HWND owner, std::wstring_view text, UINT icon) {
  const std::wstring terminated(text);
  MessageBoxW(owner, terminated.c_str(), L"エラー", MB_OK | icon);
}

}  // namespace

void ShowWarningBox(HWND owner, std::wstring_view text) {
  ShowBox(owner, text, MB_ICONEXCLAMATION);
}

void ShowErrorBox(HWND owner, std::wstring_view text) { ShowBox(owner, text, MB_ICONERROR); }

}  // namespace zorvik
