#include "ui/qt/fetch_dialog.hpp"

#include <QMetaObject>
#include <QProgressDialog>
#include <algorithm>
#include <climits>
#include <optional>

#include "ui/fetch/data_fetch.hpp"
#include "ui/qt/qt_text.hpp"

namespace zorvik {
namespace {

void ShowProgress(QProgressDialog& dialog, const FetchProgress& progress) {
  dialog.setLabelText(ToQString(FetchProgressMessage(progress)));
  if (progress.total == 0) {
    dialog.setRange(0, 0);  // a busy bar while the size is unknown
    return;
  }
  // Scaled to stay within an int, whatever the file's size.
  const std::uint64_t scale = progress.total / INT_MAX + 1;
  dialog.setRange(0, static_cast<int>(progress.total / scale));
  dialog.setValue(static_cast<int>(std::min(progress.received, progress.total) / scale));
}

}  // namespace

FetchOutcome FetchWithProgress(const std::filesystem::path& data_folder,
                               const UpdateSources& sources, const TransferSettings& transfer) {
  QProgressDialog dialog;
  dialog.setObjectName(QStringLiteral("fetchProgress"));
  dialog.setWindowTitle(ToQString(kFetchProgressTitle));
  dialog.setCancelButtonText(ToQString(kFetchCancel));
  dialog.setLabelText(ToQString(FetchProgressMessage({})));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(0);
  dialog.setMinimumWidth(400);
  dialog.setRange(0, 0);

  std::optional<FetchOutcome> outcome;
  std::optional<DataFetch> fetch;
  // Runs on the fetch's thread: the news are taken on this one, once its event loop runs.
  const auto wake = [&] {
    QMetaObject::invokeMethod(
        &dialog,
        [&] {
          const FetchNews news = fetch->Take();
          if (news.outcome) {
            outcome = news.outcome;
            dialog.done(0);
            return;
          }
          ShowProgress(dialog, news.progress);
        },
        Qt::QueuedConnection);
  };
  fetch.emplace(data_folder, sources, transfer, wake);
  QObject::connect(&dialog, &QProgressDialog::canceled, [&] { fetch->Cancel(); });
  dialog.exec();
  if (!outcome) {
    // Cancelled, or closed: the fetch stops at its next check, within moments.
    fetch->Cancel();
    outcome = fetch->Wait();
  }
  fetch.reset();  // its thread is gone before the dialog that its wakes are queued for
  return *outcome;
}

}  // namespace zorvik
