#pragma once

#include <windows.h>

#include <string_view>

namespace zorvik {

// The window's modal boxes, titled エラー with a single OK button; `owner` may be null.
void ShowWarningBox(HWND owner, std::wstring_view text);
void ShowErrorBox(HWND owner, std::wstring_view text);

// An error box with はい and いいえ, whatever the system's language; true for はい.
bool AskInErrorBox(HWND owner, std::wstring_view text);

}  // namespace zorvik
