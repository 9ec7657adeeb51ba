#include "ui/win32/run_vorn.hpp"

#include <commctrl.h>

#include "ui/fetch/fetch_folder.hpp"
#include "ui/fetch_offer.hpp"
#include "ui/load_failure_text.hpp"
#include "ui/win32/fetch_dialog.hpp"
#include "ui/win32/frm_vorn.hpp"
#include "ui/win32/message_boxes.hpp"
#include "ui/win32/wide_text.hpp"

namespace zorvik {

std::wstring LoadFailureText(const LoadError& error) { return ToWide(LoadFailureMessage(error)); }

int RunVorn(HINSTANCE instance, const std::filesystem::path& data_folder, int show_command,
            const UpdateSources& sources, const TransferSettings& transfer,
            const std::filesystem::path& users_folder) {
  // Version 6 of the common controls, which the manifest asks for, draws the controls in the
  // system's visual style.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  frmVorn window(data_folder);
  if (!window.Create(instance)) {
    ShowErrorBox(nullptr, L"ウィンドウを作れませんでした。");
    return kLoadFailureStatus;
  }
  // The boxes are shown while the hidden window still stands: destroying it first would post
  // the quit message that ends a box's own loop at once.
  auto failure = window.Form_Load();
  if (failure) {
    const auto missing = RegistryFilesToFetch(*failure, data_folder);
    if (!missing.empty()) {
      const std::filesystem::path fetch_folder = FetchFolder(data_folder, users_folder);
      if (!AskInErrorBox(nullptr, ToWide(FetchOfferMessage(missing, fetch_folder)))) {
        return kLoadFailureStatus;
      }
      const std::filesystem::path into = PreparedFetchFolder(fetch_folder, data_folder);
      const FetchOutcome outcome = FetchWithProgress(instance, into, sources, transfer);
      if (outcome.end != FetchEnd::kFetched) {
        ShowErrorBox(nullptr, ToWide(outcome.message));
        return kLoadFailureStatus;
      }
      window.UseDataFolder(into);
      failure = window.Form_Load();
    }
  }
  if (failure) {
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
