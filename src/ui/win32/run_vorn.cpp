#include "ui/win32/run_vorn.hpp"

#include <commctrl.h>

#include "ui/win32/frm_vorn.hpp"
#include "ui/win32/message_boxes.hpp"
#include "ui/win32/wide_text.hpp"

namespace zorvik {

std::wstring LoadFailureText(const LoadError& error) {
  return L"データを読み込めませんでした。\n" + Utf8ToWide(Describe(error));
}

int RunVorn(HINSTANCE instance, const std::filesystem::path& data_folder, int show_command) {
  // Version 6 of the common controls, which the manifest asks for, draws the controls in the
  // system's visual style.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  frmVorn window(data_folder);
  if (!window.Create(instance)) {
    ShowErrorBox(nullptr, L"ウィンドウを作れませんでした。");
    return kLoadFailureStatus;
  }
  if (const auto failure = window.Form_Load()) {
    // Shown while the hidden window still stands: destroying it first would post the quit
    // message that ends the box's own loop at once.
    ShowErrorBox(nullptr, LoadFailureText(*failure));
    return kLoadFailureStatus;
  }
  window.Show(show_command);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!window.TakeDialogMessage(message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return static_cast<int>(message.wParam);
}

}  // namespace zorvik
