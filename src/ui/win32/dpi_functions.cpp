/*
 * Answers DPI questions through calls looked up at run time into a DpiFunctions, which the caller
 * then passes to the other functions here. Each pointer is tested before use, and where it is null
 * an older system-wide call answers instead.
 */
#include "ui/win32/dpi_functions.hpp"

namespace zorvik {
namespace {

template <typename Call>
Call LookUp(HMODULE module, const char* name) {
  // Through the generic function type, which the compiler accepts as a cast to any other.
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

}  // namespace

DpiFunctions LoadDpiFunctions() {
  // Takes no reference on the module, so there is nothing to free.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  DpiFunctions functions;
  if (user32 == nullptr) {
    return functions;
  }
  functions.get_dpi_for_window =
      LookUp<DpiFunctions::GetDpiForWindowCall>(user32, "GetDpiForWindow");
  functions.adjust_window_rect_ex_for_dpi =
      LookUp<DpiFunctions::AdjustWindowRectExForDpiCall>(user32, "AdjustWindowRectExForDpi");
  functions.system_parameters_info_for_dpi =
      LookUp<DpiFunctions::SystemParametersInfoForDpiCall>(user32, "SystemParametersInfoForDpi");
  return functions;
}

int WindowDpi(const DpiFunctions& functions, HWND window) {
  if (functions.get_dpi_for_window != nullptr) {
    // GetDpiForWindow gives 0 for an invalid window handle, which also falls through to the
    // system's DPI.
    if (const UINT dpi = functions.get_dpi_for_window(window); dpi != 0) {
      return static_cast<int>(dpi);
    }
  }
  return SystemDpi();
}

SIZE WindowSizeForClient(const DpiFunctions& functions, int width, int height, DWORD style,
                         DWORD ex_style, int dpi) {
  // The call grows the client area outwards from 0,0, so left and top can turn negative: with
  // borders of 8 and a caption of 23, 400 by 132 becomes -8,-31,408,140, which is 416 by 171.
  RECT rect{0, 0, width, height};
  if (functions.adjust_window_rect_ex_for_dpi != nullptr) {
    functions.adjust_window_rect_ex_for_dpi(&rect, style, FALSE, ex_style, static_cast<UINT>(dpi));
  } else {
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

LOGFONTW MessageFontAtDpi(const DpiFunctions& functions, int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (functions.system_parameters_info_for_dpi != nullptr &&
      functions.system_parameters_info_for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                               static_cast<UINT>(dpi))) {
    return metrics.lfMessageFont;
  }
  // At a system DPI of 96, a height of -12 becomes -18 for a dpi of 144; the sign, which marks a
  // character height, is kept.
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // Without the per-DPI call the font comes at the system's DPI.
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
  return metrics.lfMessageFont;
}

}  // namespace zorvik
