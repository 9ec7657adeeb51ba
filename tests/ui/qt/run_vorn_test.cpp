/*
 * Runs RunVorn from start to exit status inside the test process, against temporary data folders
 * and loopback servers. RunVorn does not return until its window or last box is gone, so each test
 * sets up its timers, event filters and watchers before the call. They fire inside the event loops
 * that RunVorn runs, where they close windows, answer boxes and record what was shown. The checks
 * follow once RunVorn has returned, and read only those records, the server's request list and the
 * folder.
 */
#include "ui/qt/run_vorn.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "data/data_folder.hpp"
#include "test_folder.hpp"
#include "ui/load_failure_text.hpp"
#include "ui/qt/frm_vorn.hpp"
#include "ui/qt/modal_box_watcher.hpp"
#include "ui/qt/qt_text.hpp"
#include "update/loopback_server.hpp"
#include "update/registry_fixtures.hpp"

namespace zorvik {
namespace {

// Counts the times a window named frmVorn is shown.
class ShowCounter : public QObject {
 public:
  // A filter on the application object sees the events of every widget, so a window that was shown
  // only briefly is counted too, where a polling timer could miss it.
  ShowCounter() { qApp->installEventFilter(this); }
  ~ShowCounter() override { qApp->removeEventFilter(this); }
  ShowCounter(const ShowCounter&) = delete;
  ShowCounter& operator=(const ShowCounter&) = delete;

  [[nodiscard]] int shown() const { return shown_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("frmVorn")) {
      ++shown_;
    }
    // False lets the event go on to its receiver; true would swallow it, and the window under test
    // would behave differently.
    return false;
  }

 private:
  int shown_ = 0;
};

// Looks the window up afresh on each call, so a polling caller keeps no pointer between ticks.
// Null means that the window does not exist yet, is hidden or is already closed.
QWidget* VisibleWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("frmVorn") && widget->isVisible()) {
      return widget;
    }
  }
  return nullptr;
}

// A data folder as a first run finds it: the country file that ships with the program, and no
// registry file.
void WriteFirstRunFolder(const testing::TestFolder& folder) {
  // One line of name, tab and code. With no registry file beside it, any country code found later
  // in the test must come from fetched files.
  folder.Write(kCountryFileName, "Japan\tJP\r\n");
}

// Watches the fetch's progress dialog: records each label it shows and, when `cancel_when`
// says so of a label, presses its cancel button as the user would.
class ProgressWatcher {
 public:
  explicit ProgressWatcher(std::function<bool(const QString&)> cancel_when = {})
      : cancel_when_(std::move(cancel_when)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    // The tick runs in the event loop that is active while the dialog is open. A label that is
    // replaced between two ticks goes unrecorded, so a test that needs a certain label slows the
    // server's reply down.
    timer_.start(2);
  }

  [[nodiscard]] const QStringList& labels() const { return labels_; }
  [[nodiscard]] const QString& title() const { return title_; }
  [[nodiscard]] const QString& cancel_text() const { return cancel_text_; }

 private:
  void Poll() {
    // The active modal widget may also be a message box, or there may be none; the cast gives null
    // for both and the tick is skipped.
    auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) {
      return;
    }
    // Copied on each tick, since the dialog may be gone by the time the test reads them. The last
    // values seen are the ones that stay.
    title_ = dialog->windowTitle();
    auto* cancel = dialog->findChild<QPushButton*>();
    cancel_text_ = cancel != nullptr ? cancel->text() : QString();
    const QString label = dialog->labelText();
    // Only the last entry is compared, so repeats in a row collapse but a label that returns is
    // kept: ticks seeing A, A, B, A record A, B, A.
    if (labels_.isEmpty() || labels_.back() != label) {
      labels_.push_back(label);
    }
    // The click comes last because it runs the connected slots before it returns; by then the
    // label that caused it is already recorded.
    if (cancel_when_ && cancel != nullptr && cancel_when_(label)) {
      cancel->click();
    }
  }

  std::function<bool(const QString&)> cancel_when_;
  QStringList labels_;
  QString title_;
  QString cancel_text_;
  // A QTimer can be neither copied nor moved, which keeps the whole watcher in place for the
  // `this` that its slot captures.
  QTimer timer_;
};

bool AnyContains(const QStringList& texts, const QString& part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const QString& text) { return text.contains(part); });
}

}  // namespace

class RunVornTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheLoadedWindowUntilItIsClosed();
  void dataFolderThatCannotBeLoadedIsReportedAndTheWindowNeverShown_data();
  void dataFolderThatCannotBeLoadedIsReportedAndTheWindowNeverShown();
  void firstRunOffersToFetchAndNoEndsAsBefore();
  void firstRunFetchesWithProgressThenOpensTheWindow();
  void cancellingTheFetchEndsWithTheReason();
  void unreachableServersEndWithTheReasonInJapanese();
};

void RunVornTest::showsTheLoadedWindowUntilItIsClosed() {
  testing::TestFolder folder;
  testing::WriteDataFolder(folder, {});
  bool was_ready = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* window = VisibleWindow();
    // Visible is not enough: focusWidget() gives null until the application has an active window,
    // so the tick waits for activation too.
    if (window == nullptr || !window->isActiveWindow()) {
      return;
    }
    // Read before close(), which takes the focus away. Later ticks find no visible window and do
    // nothing.
    was_ready = QApplication::focusWidget() == window->findChild<QLineEdit*>("txtIP");
    window->close();
  });
  poll.start(5);
  // A complete folder needs no fetch, so the sources may point where no server answers.
  QCOMPARE(RunVorn(folder.path(), MirrorSources(testing::ClosedLoopbackUrl())), 0);
  QVERIFY(was_ready);
}

// Each row runs the test of the same name once; the column names must match those given to QFETCH.
void RunVornTest::dataFolderThatCannotBeLoadedIsReportedAndTheWindowNeverShown_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<bool>("folder_in_its_place");
  // Neither is offered a fetch: the country file ships with the program, and a folder is not
  // a missing file.
  QTest::newRow("missing country file")
      << QString::fromLatin1(kCountryFileName.data(), kCountryFileName.size()) << false;
  QTest::newRow("folder as a registry file")
      << QStringLiteral("delegated-arin-latest.vorn") << true;
}

void RunVornTest::dataFolderThatCannotBeLoadedIsReportedAndTheWindowNeverShown() {
  QFETCH(QString, file);
  QFETCH(bool, folder_in_its_place);
  testing::TestFolder folder;
  testing::WriteDataFolder(folder, {});
  const std::filesystem::path spoilt = folder.path() / file.toStdString();
  // Removed in both cases: a directory cannot be created while a file still holds its name.
  std::filesystem::remove(spoilt);
  if (folder_in_its_place) {
    std::filesystem::create_directory(spoilt);
  }

  ShowCounter shows;
  // Starts as true so that the check at the end passes only if the callback really ran while a box
  // was open.
  bool window_visible_with_box = true;
  testing::ModalBoxWatcher boxes([&] { window_visible_with_box = VisibleWindow() != nullptr; });
  testing::LoopbackServer server;
  QCOMPARE(RunVorn(folder.path(), MirrorSources(server.base_url())), kLoadFailureStatus);

  // QCOMPARE leaves the test when it fails, so front() is never reached with an empty list.
  QCOMPARE(boxes.boxes().size(), std::size_t{1});
  const auto& box = boxes.boxes().front();
  QCOMPARE(box.title, QStringLiteral("エラー"));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.button_count, 1);
  // The file and the reason in Japanese, as the toolkit-free text gives them.
  const auto expected = OpenAddressDatabase(folder.path());
  QVERIFY(!expected);
  // Ties the error to the file that was spoilt; without this, both texts could agree about some
  // other file.
  QCOMPARE(expected.error().path, spoilt);
  QCOMPARE(box.text, ToQString(LoadFailureMessage(expected.error())));
  QVERIFY2(box.text.contains(QString::fromStdString(spoilt.string())), qPrintable(box.text));
  QVERIFY(!window_visible_with_box);
  QCOMPARE(shows.shown(), 0);
  QVERIFY(server.requests().empty());
}

void RunVornTest::firstRunOffersToFetchAndNoEndsAsBefore() {
  testing::TestFolder folder;
  WriteFirstRunFolder(folder);
  ShowCounter shows;
  testing::ModalBoxWatcher boxes({}, QMessageBox::No);
  testing::LoopbackServer server;
  // The server could answer a fetch in full, so the empty request list at the end shows that
  // nothing was asked of it, not that asking failed.
  testing::ServeGoodSet(server);
  QCOMPARE(RunVorn(folder.path(), MirrorSources(server.base_url())), kLoadFailureStatus);

  QCOMPARE(boxes.boxes().size(), std::size_t{1});
  const auto& box = boxes.boxes().front();
  QCOMPARE(box.title, QStringLiteral("エラー"));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
  QVERIFY(box.button_texts.contains(QStringLiteral("はい")));
  QVERIFY(box.button_texts.contains(QStringLiteral("いいえ")));
  QVERIFY2(box.text.contains(QStringLiteral("delegated-apnic-latest.vorn")), qPrintable(box.text));
  QVERIFY2(box.text.contains(QString::fromStdString(folder.path().string())), qPrintable(box.text));
  QVERIFY2(box.text.endsWith(QStringLiteral("今すぐインターネットから取得しますか？")),
           qPrintable(box.text));
  QCOMPARE(shows.shown(), 0);
  QVERIFY(server.requests().empty());
}

void RunVornTest::firstRunFetchesWithProgressThenOpensTheWindow() {
  testing::TestFolder folder;
  WriteFirstRunFolder(folder);
  testing::LoopbackServer server;
  testing::ServeGoodSet(server);
  // ARIN's file comes slowly enough for the dialog to show its bytes.
  testing::Reply slow{200, testing::NewStatistics()[2]};
  slow.trickle_pause = std::chrono::milliseconds(20);
  slow.trickle_bytes = 16;
  // Set after ServeGoodSet, so that this slow reply takes the place of the plain one for the same
  // path.
  server.Serve("/delegated-arin-extended-latest", slow);

  testing::ModalBoxWatcher boxes({}, QMessageBox::Yes);
  ProgressWatcher progress;
  QString country_code;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* window = VisibleWindow();
    if (window == nullptr || !window->isActiveWindow()) {
      return;
    }
    // Stopped before typing: if a message box opened on Return, its own event loop would let
    // another tick type into the window again.
    poll.stop();
    auto* address = window->findChild<QLineEdit*>("txtIP");
    address->clear();
    QTest::keyClicks(address, QStringLiteral("1.0.16.1"));
    QTest::keyClick(address, Qt::Key_Return);
    // The key events are delivered directly, so the answer is already in the box here; it has to
    // be read before the window is closed.
    country_code = window->findChild<QLineEdit*>("txtCC")->text();
    window->close();
  });
  poll.start(5);
  QCOMPARE(RunVorn(folder.path(), MirrorSources(server.base_url()), testing::OneQuickTry()), 0);

  QCOMPARE(boxes.boxes().size(), std::size_t{1});  // the offer, and no error after it
  QCOMPARE(progress.title(), QStringLiteral("統計ファイルの取得"));
  QCOMPARE(progress.cancel_text(), QStringLiteral("キャンセル"));
  // The slowed file is at index 2 of the statistics, the third of five, hence 3/5.
  QVERIFY2(AnyContains(progress.labels(),
                       QStringLiteral("delegated-arin-extended-latest を取得しています... (3/5)")),
           qPrintable(progress.labels().join('|')));
  QVERIFY2(AnyContains(progress.labels(), QStringLiteral(" バイト")),
           qPrintable(progress.labels().join('|')));
  QCOMPARE(country_code, QStringLiteral("JP"));
}

void RunVornTest::cancellingTheFetchEndsWithTheReason() {
  testing::TestFolder folder;
  WriteFirstRunFolder(folder);
  testing::LoopbackServer server;
  testing::ServeGoodSet(server);
  testing::Reply slow{200, testing::NewStatistics()[1]};
  // A pause of 200 ms leaves room for about 100 of the watcher's 2 ms ticks, so the cancel button
  // is pressed well before the next piece arrives.
  slow.trickle_pause = std::chrono::milliseconds(200);
  server.Serve("/delegated-apnic-latest", slow);

  ShowCounter shows;
  testing::ModalBoxWatcher boxes({}, QMessageBox::Yes);
  ProgressWatcher progress([](const QString& label) {
    return label.contains(QStringLiteral("delegated-apnic-latest"));
  });
  QCOMPARE(RunVorn(folder.path(), MirrorSources(server.base_url()), testing::OneQuickTry()),
           kLoadFailureStatus);

  // The offer, answered with Yes, and then the box that gives the reason; back() is the second.
  QCOMPARE(boxes.boxes().size(), std::size_t{2});
  const auto& box = boxes.boxes().back();
  QCOMPARE(box.icon, QMessageBox::Critical);
  QVERIFY2(box.text.contains(QStringLiteral("キャンセルしました")), qPrintable(box.text));
  QCOMPARE(shows.shown(), 0);
  // The file listed before the cancelled one may have arrived in full by then, yet it must not be
  // left in the folder.
  QCOMPARE(testing::Snapshot(folder.path()).size(), std::size_t{1});  // the country file alone
}

void RunVornTest::unreachableServersEndWithTheReasonInJapanese() {
  testing::TestFolder folder;
  WriteFirstRunFolder(folder);
  ShowCounter shows;
  testing::ModalBoxWatcher boxes({}, QMessageBox::Yes);
  QCOMPARE(
      RunVorn(folder.path(), MirrorSources(testing::ClosedLoopbackUrl()), testing::OneQuickTry()),
      kLoadFailureStatus);

  QCOMPARE(boxes.boxes().size(), std::size_t{2});
  const auto& box = boxes.boxes().back();
  QCOMPARE(box.title, QStringLiteral("エラー"));
  QCOMPARE(box.icon, QMessageBox::Critical);
  // A single button tells this box from the offer, which has two: a failed fetch is reported and
  // not offered again.
  QCOMPARE(box.button_count, 1);
  QVERIFY2(box.text.startsWith(QStringLiteral("レジストリのサーバーに接続できませんでした。")),
           qPrintable(box.text));
  QVERIFY2(box.text.contains(QString::fromStdString(folder.path().string())), qPrintable(box.text));
  QCOMPARE(shows.shown(), 0);
}

}  // namespace zorvik

// Creates the QApplication before the test object, so qApp exists when ShowCounter installs its
// filter. The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(zorvik::RunVornTest)
#include "run_vorn_test.moc"
