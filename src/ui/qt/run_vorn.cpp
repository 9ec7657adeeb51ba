#include "ui/qt/run_vorn.hpp"

#include <QApplication>

#include "ui/fetch_offer.hpp"
#include "ui/load_failure_text.hpp"
#include "ui/qt/fetch_dialog.hpp"
#include "ui/qt/frm_vorn.hpp"
#include "ui/qt/message_boxes.hpp"
#include "ui/qt/qt_text.hpp"

namespace zorvik {

QString LoadFailureText(const LoadError& error) { return ToQString(LoadFailureMessage(error)); }

int RunVorn(const std::filesystem::path& data_folder, const UpdateSources& sources,
            const TransferSettings& transfer) {
  return RunVorn(data_folder, StartOpeningDatabase(data_folder), sources, transfer);
}

int RunVorn(const std::filesystem::path& data_folder, DatabaseOpening opening,
            const UpdateSources& sources, const TransferSettings& transfer) {
  frmVorn window(data_folder);
  auto failure = window.Form_Load(opening.get());
  if (failure) {
    const auto missing = RegistryFilesToFetch(*failure, data_folder);
    if (!missing.empty()) {
      if (!AskInErrorBox(nullptr, ToQString(FetchOfferMessage(missing, data_folder)))) {
        return kLoadFailureStatus;
      }
      const FetchOutcome outcome = FetchWithProgress(data_folder, sources, transfer);
      if (outcome.end != FetchEnd::kFetched) {
        ShowErrorBox(nullptr, ToQString(outcome.message));
        return kLoadFailureStatus;
      }
      failure = window.Form_Load();
    }
  }
  if (failure) {
    ShowErrorBox(nullptr, LoadFailureText(*failure));
    return kLoadFailureStatus;
  }
  window.show();
  return QApplication::exec();
}

}  // namespace zorvik
