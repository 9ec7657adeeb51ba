/*
 * Takes the program from opening its tables to the event loop. A failed first load can lead to an
 * offer, a fetch and one second load; whichever load comes last decides between the error box and
 * the window.
 */
#include "ui/qt/run_vorn.hpp"

#include <QApplication>

#include "ui/fetch/fetch_folder.hpp"
#include "ui/fetch_offer.hpp"
#include "ui/load_failure_text.hpp"
#include "ui/qt/fetch_dialog.hpp"
#include "ui/qt/frm_vorn.hpp"
#include "ui/qt/message_boxes.hpp"
#include "ui/qt/qt_text.hpp"

namespace zorvik {

QString LoadFailureText(const LoadError& error) { return ToQString(LoadFailureMessage(error)); }

int RunVorn(const std::filesystem::path& data_folder, const UpdateSources& sources,
            const TransferSettings& transfer, const std::filesystem::path& users_folder) {
  return RunVorn(data_folder, StartOpeningDatabase(data_folder), sources, transfer, users_folder);
}

int RunVorn(const std::filesystem::path& data_folder, DatabaseOpening opening,
            const UpdateSources& sources, const TransferSettings& transfer,
            const std::filesystem::path& users_folder) {
  frmVorn window(data_folder);
  // get() waits until the opening has finished and can be called only once, as it empties the
  // future.
  auto failure = window.Form_Load(opening.get());
  if (failure) {
    const auto missing = RegistryFilesToFetch(*failure, data_folder);
    if (!missing.empty()) {
      const std::filesystem::path fetch_folder = FetchFolder(data_folder, users_folder);
      if (!AskInErrorBox(nullptr, ToQString(FetchOfferMessage(missing, fetch_folder)))) {
        return kLoadFailureStatus;
      }
      const std::filesystem::path into = PreparedFetchFolder(fetch_folder, data_folder);
      const FetchOutcome outcome = FetchWithProgress(into, sources, transfer);
      if (outcome.end != FetchEnd::kFetched) {
        ShowErrorBox(nullptr, ToQString(outcome.message));
        return kLoadFailureStatus;
      }
      // Must come before the reload: Form_Load() without arguments opens the folder the window
      // holds, which may not be the one fetched into.
      window.UseDataFolder(into);
      failure = window.Form_Load();
    }
  }
  // Still set when there was nothing to fetch or when the second load failed; no second offer is
  // made.
  if (failure) {
    ShowErrorBox(nullptr, LoadFailureText(*failure));
    return kLoadFailureStatus;
  }
  window.show();
  return QApplication::exec();
}

}  // namespace zorvik
