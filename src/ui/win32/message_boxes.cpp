#include "ui/win32/message_boxes.hpp"

#include <string>

#include "ui/fetch_offer.hpp"
#include "ui/win32/wide_text.hpp"

namespace zorvik {
namespace {

void ShowBox(HWND owner, std::wstring_view text, UINT icon) {
  const std::wstring terminated(text);
  MessageBoxW(owner, terminated.c_str(), L"エラー", MB_OK | icon);
}

// Gives a message box's Yes and No buttons the window's own Japanese labels as it opens: the
// system labels them in its own language. Windows ignores the hook handle in CallNextHookEx.
LRESULT CALLBACK LabelYesNo(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes handles as integers
    const auto box = reinterpret_cast<HWND>(wparam);
    if (GetDlgItem(box, IDYES) != nullptr && GetDlgItem(box, IDNO) != nullptr) {
      SetDlgItemTextW(box, IDYES, ToWide(kFetchOfferYes).c_str());
      SetDlgItemTextW(box, IDNO, ToWide(kFetchOfferNo).c_str());
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

void ShowWarningBox(HWND owner, std::wstring_view text) {
  ShowBox(owner, text, MB_ICONEXCLAMATION);
}

void ShowErrorBox(HWND owner, std::wstring_view text) { ShowBox(owner, text, MB_ICONERROR); }

bool AskInErrorBox(HWND owner, std::wstring_view text) {
  const std::wstring terminated(text);
  HHOOK hook = SetWindowsHookExW(WH_CBT, LabelYesNo, nullptr, GetCurrentThreadId());
  const int answer =
      MessageBoxW(owner, terminated.c_str(), L"エラー", MB_YESNO | MB_ICONERROR | MB_DEFBUTTON1);
  if (hook != nullptr) {
    UnhookWindowsHookEx(hook);
  }
  return answer == IDYES;
}

}  // namespace zorvik
