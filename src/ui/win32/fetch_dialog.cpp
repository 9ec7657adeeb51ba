#include "ui/win32/fetch_dialog.hpp"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "ui/dpi_scaling.hpp"
#include "ui/fetch/data_fetch.hpp"
#include "ui/fetch_offer.hpp"
#include "ui/win32/dpi_functions.hpp"
#include "ui/win32/wide_text.hpp"

namespace zorvik {
namespace {

constexpr wchar_t kDialogClass[] = L"ZorvikFetchProgress";
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// Posted by the fetch's thread when it has news.
constexpr UINT kFetchNews = WM_APP + 1;
// The cancel button is IDCANCEL, so that Esc presses it; the others keep clear of the ids a
// dialog gives a meaning to.
constexpr int kCancelId = IDCANCEL;
constexpr int kTextId = 101;
constexpr int kBarId = 102;

// The dialog's layout, in pixels at 96 dpi: the text, the bar under it and the button.
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 132;
constexpr PixelRect kTextRect{12, 10, 376, 44};
constexpr PixelRect kBarRect{12, 60, 376, 20};
constexpr PixelRect kButtonRect{298, 94, 90, 28};

PixelRect Scaled(const PixelRect& rect, int dpi) {
  return {ScaleToDpi(rect.left, dpi), ScaleToDpi(rect.top, dpi), ScaleToDpi(rect.width, dpi),
          ScaleToDpi(rect.height, dpi)};
}

// What the dialog's window procedure works on.
struct DialogState {
  std::optional<DataFetch> fetch;
  std::optional<FetchOutcome> outcome;
  HWND text = nullptr;
  HWND bar = nullptr;
  HWND button = nullptr;
  bool marquee = false;
};

void ShowProgress(DialogState& state, const FetchProgress& progress) {
  SetWindowTextW(state.text, ToWide(FetchProgressMessage(progress)).c_str());
  const bool unknown_size = progress.total == 0;
  if (unknown_size != state.marquee) {
    const LONG_PTR style = GetWindowLongPtrW(state.bar, GWL_STYLE);
    SetWindowLongPtrW(state.bar, GWL_STYLE,
                      unknown_size ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
    SendMessageW(state.bar, PBM_SETMARQUEE, unknown_size ? TRUE : FALSE, 0);
    state.marquee = unknown_size;
  }
  if (unknown_size) {
    return;
  }
  // Scaled to stay within an int, whatever the file's size.
  const std::uint64_t scale = progress.total / INT_MAX + 1;
  SendMessageW(state.bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(progress.total / scale));
  SendMessageW(state.bar, PBM_SETPOS,
               static_cast<WPARAM>(std::min(progress.received, progress.total) / scale), 0);
}

void AskToCancel(DialogState& state) {
  EnableWindow(state.button, FALSE);
  if (state.fetch) {
    state.fetch->Cancel();
  }
}

LRESULT CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes pointers as integers
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes pointers as integers
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  if (state == nullptr) {
    return DefWindowProcW(dialog, message, wparam, lparam);
  }
  switch (message) {
    case kFetchNews:
      if (state->fetch) {
        FetchNews news = state->fetch->Take();
        if (news.outcome) {
          state->outcome = std::move(news.outcome);
        } else {
          ShowProgress(*state, news.progress);
        }
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == kCancelId) {
        AskToCancel(*state);
      }
      return 0;
    case WM_CLOSE:
      // Closing is cancelling: the dialog goes once the fetch has stopped.
      AskToCancel(*state);
      return 0;
    default:
      return DefWindowProcW(dialog, message, wparam, lparam);
  }
}

HWND MakeChild(HWND parent, HINSTANCE instance, const wchar_t* window_class, const wchar_t* text,
               DWORD style, int id) {
  return CreateWindowExW(0, window_class, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

// Sizes the dialog for `dpi`, centred on the screen, and places its controls in `font`.
void LayOut(HWND dialog, const DialogState& state, const DpiFunctions& dpi_functions, int dpi,
            HFONT font) {
  const SIZE outer = WindowSizeForClient(dpi_functions, ScaleToDpi(kClientWidth, dpi),
                                         ScaleToDpi(kClientHeight, dpi), kDialogStyle, 0, dpi);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - outer.cx) / 2,
               work.top + (work.bottom - work.top - outer.cy) / 2, outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  const struct {
    HWND control;
    PixelRect rect;
  } placed[] = {{state.text, kTextRect}, {state.bar, kBarRect}, {state.button, kButtonRect}};
  for (const auto& [control, rect] : placed) {
    const PixelRect at = Scaled(rect, dpi);
    MoveWindow(control, at.left, at.top, at.width, at.height, FALSE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

}  // namespace

FetchOutcome FetchWithProgress(HINSTANCE instance, const std::filesystem::path& data_folder,
                               const UpdateSources& sources, const TransferSettings& transfer) {
  WNDCLASSEXW dialog_class{};
  dialog_class.cbSize = sizeof dialog_class;
  dialog_class.lpfnWndProc = DialogProcedure;
  dialog_class.hInstance = instance;
  dialog_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes pointers as integers
  dialog_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  dialog_class.lpszClassName = kDialogClass;
  RegisterClassExW(&dialog_class);  // fails harmlessly when a first fetch registered it already

  DialogState state;
  const std::wstring title = ToWide(kFetchProgressTitle);
  HWND dialog =
      CreateWindowExW(0, kDialogClass, title.c_str(), kDialogStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, &state);
  if (dialog == nullptr) {
    // Without a dialog there is nothing to cancel with: the fetch runs to its end regardless.
    return DataFetch(data_folder, sources, transfer, [] {}).Wait();
  }
  state.text = MakeChild(dialog, instance, L"STATIC", ToWide(FetchProgressMessage({})).c_str(),
                         SS_LEFT | SS_NOPREFIX, kTextId);
  state.bar = MakeChild(dialog, instance, PROGRESS_CLASSW, L"", 0, kBarId);
  state.button = MakeChild(dialog, instance, L"BUTTON", ToWide(kFetchCancel).c_str(),
                           WS_TABSTOP | BS_DEFPUSHBUTTON, kCancelId);
  const DpiFunctions dpi_functions = LoadDpiFunctions();
  const int dpi = WindowDpi(dpi_functions, dialog);
  LOGFONTW message_font = MessageFontAtDpi(dpi_functions, dpi);
  HFONT font = CreateFontIndirectW(&message_font);
  LayOut(dialog, state, dpi_functions, dpi, font);
  ShowProgress(state, {});
  ShowWindow(dialog, SW_SHOW);
  SetFocus(state.button);

  // Made once the dialog stands, since its news are posted to it.
  state.fetch.emplace(data_folder, sources, transfer,
                      [dialog] { PostMessageW(dialog, kFetchNews, 0, 0); });
  MSG message;
  while (!state.outcome) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // The program is asked to end: the fetch stops, and the quit goes on to the caller.
      state.fetch->Cancel();
      state.outcome = state.fetch->Wait();
      PostQuitMessage(got == 0 ? static_cast<int>(message.wParam) : 1);
      break;
    }
    if (IsDialogMessageW(dialog, &message) == 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  state.fetch.reset();  // its thread is gone before the dialog that its news are posted to
  DestroyWindow(dialog);
  DeleteObject(font);
  return *state.outcome;
}

}  // namespace zorvik
