#pragma once

#include <windows.h>

namespace zorvik {

// The per-monitor DPI calls of Windows 10 1607 and later, looked up at run time: older Windows
// and Wine may lack some, and each then falls back to the system's DPI.
struct DpiFunctions {
  using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
  using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  using SystemParametersInfoForDpiCall = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);

  GetDpiForWindowCall get_dpi_for_window = nullptr;
  AdjustWindowRectExForDpiCall adjust_window_rect_ex_for_dpi = nullptr;
  SystemParametersInfoForDpiCall system_parameters_info_for_dpi = nullptr;
};

DpiFunctions LoadDpiFunctions();

// The DPI the window is shown at: its monitor's, or the system's.
int WindowDpi(const DpiFunctions& functions, HWND window);

// The outer size of a window whose client area is `width` by `height` at `dpi`.
SIZE WindowSizeForClient(const DpiFunctions& functions, int width, int height, DWORD style,
                         DWORD ex_style, int dpi);

// The system's message font, at `dpi`.
LOGFONTW MessageFontAtDpi(const DpiFunctions& functions, int dpi);

}  // namespace zorvik
