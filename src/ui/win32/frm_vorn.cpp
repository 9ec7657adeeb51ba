#include "ui/win32/frm_vorn.hpp"

#include <commctrl.h>

#include <string>
#include <utility>

#include "ui/dpi_scaling.hpp"
#include "ui/frm_vorn_layout.hpp"
#include "ui/vorn_logic.hpp"
#include "ui/win32/message_boxes.hpp"
#include "ui/win32/wide_text.hpp"

namespace zorvik {
namespace {

constexpr wchar_t kWindowClass[] = L"ZorvikFrmVorn";
// A window of fixed size, as the fixed layout needs: no sizing border, no maximize button.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void SetText(HWND window, std::string_view utf8) {
  SetWindowTextW(window, Utf8ToWide(utf8).c_str());
}

HWND MakeControl(HWND parent, HINSTANCE instance, const ControlLayout& layout, int id) {
  const std::wstring text = ToWide(layout.initial_text);
  if (layout.kind == ControlKind::kLabel) {
    // Single-line and centred in its height, as a Qt label is; no mnemonics in the captions.
    return CreateWindowExW(
        0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX,
        0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  }
  return CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(),
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 0, 0, 0, 0,
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                         nullptr);
}

}  // namespace

frmVorn::frmVorn(std::filesystem::path data_folder)
    : data_folder_(std::move(data_folder)), dpi_functions_(LoadDpiFunctions()) {}

frmVorn::~frmVorn() {
  // Taken from the object first, so that destroying a window the user never closed posts no
  // quit message: a later message loop of the thread, or a box, would end on it at once.
  if (HWND window = std::exchange(window_, nullptr); window != nullptr) {
    DestroyWindow(window);
  }
  if (font_ != nullptr) {
    DeleteObject(font_);
  }
}

bool frmVorn::Create(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes pointers as integers
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kWindowClass;
  // A second window of the same process, as a test makes, finds the class registered already.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }
  const std::wstring caption = ToWide(kFrmVornCaption);
  // Where the system places new windows; the size follows once the window knows its DPI.
  window_ = CreateWindowExW(kWindowExStyle, kWindowClass, caption.c_str(), kWindowStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                            nullptr, instance, this);
  if (window_ == nullptr) {
    return false;
  }
  for (int control = 0; control < kControlCount; ++control) {
    controls_[control] = MakeControl(window_, instance, kFrmVornControls[control], control + 1);
  }
  SendMessageW(controls_[kTxtIp], EM_LIMITTEXT, kTxtIpMaxLength, 0);
  SetWindowSubclass(controls_[kTxtIp], TxtIpProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
  LayOut(WindowDpi(dpi_functions_, window_));
  focus_ = controls_[kTxtIp];
  return true;
}

std::optional<LoadError> frmVorn::Form_Load() {
  auto database = OpenAddressDatabaseForIpv4(data_folder_);
  if (!database) {
    return database.error();
  }
  database_.emplace(std::move(database).value());
  return std::nullopt;
}

void frmVorn::Show(int show_command) {
  ShowWindow(window_, show_command);
  SetFocus(controls_[kTxtIp]);
  // The caret after the text, as in a box whose text was just set.
  SendMessageW(controls_[kTxtIp], EM_SETSEL, GetWindowTextLengthW(controls_[kTxtIp]),
               GetWindowTextLengthW(controls_[kTxtIp]));
}

bool frmVorn::TakeDialogMessage(MSG& message) {
  return window_ != nullptr && IsDialogMessageW(window_, &message) != 0;
}

void frmVorn::LayOut(int dpi) {
  const PixelRect client = ClientRectAtDpi(dpi);
  const SIZE outer = WindowSizeForClient(dpi_functions_, client.width, client.height, kWindowStyle,
                                         kWindowExStyle, dpi);
  SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  LOGFONTW message_font = MessageFontAtDpi(dpi_functions_, dpi);
  HFONT font = CreateFontIndirectW(&message_font);
  for (int control = 0; control < kControlCount; ++control) {
    const PixelRect rect = ControlRectAtDpi(kFrmVornControls[control], dpi);
    MoveWindow(controls_[control], rect.left, rect.top, rect.width, rect.height, FALSE);
    SendMessageW(controls_[control], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  if (font_ != nullptr) {
    DeleteObject(font_);
  }
  font_ = font;
  InvalidateRect(window_, nullptr, TRUE);
}

LRESULT CALLBACK frmVorn::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes pointers as integers
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes pointers as integers
  auto* self = reinterpret_cast<frmVorn*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->window_ == nullptr) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return self->Handle(message, wparam, lparam);
}

LRESULT frmVorn::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATE:
      // A plain window, unlike a dialog, would take the focus itself on coming back; the
      // control that had it gets it again.
      if (LOWORD(wparam) == WA_INACTIVE) {
        if (HWND focus = GetFocus(); focus != nullptr && IsChild(window_, focus)) {
          focus_ = focus;
        }
      } else if (focus_ != nullptr) {
        SetFocus(focus_);
      }
      return 0;
    case WM_SETFOCUS:
      if (focus_ != nullptr) {
        SetFocus(focus_);
      }
      return 0;
    case WM_DPICHANGED: {
      // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes pointers as integers
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      LayOut(HIWORD(wparam));
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

LRESULT CALLBACK frmVorn::TxtIpProcedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam,
                                         UINT_PTR /*id*/, DWORD_PTR self) {
  switch (message) {
    case WM_GETDLGCODE: {
      // Enter comes to txtIP as a character instead of pressing a dialog's default button.
      const LRESULT code = DefSubclassProc(box, message, wparam, lparam);
      // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes pointers as integers
      const auto* key = reinterpret_cast<const MSG*>(lparam);
      if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) {
        return code | DLGC_WANTALLKEYS;
      }
      return code;
    }
    case WM_CHAR:
      // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes pointers as integers
      reinterpret_cast<frmVorn*>(self)->txtIP_KeyPress(static_cast<int>(wparam));
      break;  // the box gets the character whatever the handler did
    case WM_NCDESTROY:
      RemoveWindowSubclass(box, TxtIpProcedure, 0);
      break;
    default:
      break;
  }
  return DefSubclassProc(box, message, wparam, lparam);
}

void frmVorn::txtIP_KeyPress(int keyAscii) {
  // A window whose tables are not loaded is never shown, so has nothing to answer with.
  if (keyAscii != 13 || !database_) {
    return;
  }
  const std::string text = WideToUtf8(WindowText(controls_[kTxtIp]));
  const AddressBoxResponse response = RespondToEnter(text, *database_);
  if (response.warning) {
    ShowWarningBox(window_, ToWide(*response.warning));
    SetFocus(controls_[kTxtIp]);
    return;
  }
  SetText(controls_[kTxtCn], response.country_name);
  SetText(controls_[kTxtCc], response.country_code);
}

}  // namespace zorvik
