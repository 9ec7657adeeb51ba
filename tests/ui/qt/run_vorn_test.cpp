#include "ui/qt/run_vorn.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "data/data_folder.hpp"
#include "test_folder.hpp"
#include "ui/qt/frm_vorn.hpp"
#include "ui/qt/modal_box_watcher.hpp"

namespace zorvik {
namespace {

// Counts the times a window named frmVorn is shown.
class ShowCounter : public QObject {
 public:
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
    return false;
  }

 private:
  int shown_ = 0;
};

QWidget* VisibleWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("frmVorn") && widget->isVisible()) {
      return widget;
    }
  }
  return nullptr;
}

}  // namespace

class RunVornTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheLoadedWindowUntilItIsClosed();
  void dataFolderThatCannotBeLoadedIsReportedAndTheWindowNeverShown_data();
  void dataFolderThatCannotBeLoadedIsReportedAndTheWindowNeverShown();
};

void RunVornTest::showsTheLoadedWindowUntilItIsClosed() {
  testing::TestFolder folder;
  testing::WriteDataFolder(folder, {});
  bool was_ready = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* window = VisibleWindow();
    if (window == nullptr || !window->isActiveWindow()) {
      return;
    }
    was_ready = QApplication::focusWidget() == window->findChild<QLineEdit*>("txtIP");
    window->close();
  });
  poll.start(5);
  QCOMPARE(RunVorn(folder.path()), 0);
  QVERIFY(was_ready);
}

void RunVornTest::dataFolderThatCannotBeLoadedIsReportedAndTheWindowNeverShown_data() {
  QTest::addColumn<QString>("missing");
  QTest::newRow("country file") << QString::fromLatin1(kCountryFileName.data(),
                                                       kCountryFileName.size());
  QTest::newRow("registry file") << QStringLiteral("delegated-arin-latest.vorn");
}

void RunVornTest::dataFolderThatCannotBeLoadedIsReportedAndTheWindowNeverShown() {
  QFETCH(QString, missing);
  testing::TestFolder folder;
  testing::WriteDataFolder(folder, {});
  const std::filesystem::path missing_file = folder.path() / missing.toStdString();
  std::filesystem::remove(missing_file);

  ShowCounter shows;
  bool window_visible_with_box = true;
  testing::ModalBoxWatcher boxes([&] { window_visible_with_box = VisibleWindow() != nullptr; });
  QCOMPARE(RunVorn(folder.path()), kLoadFailureStatus);

  QCOMPARE(boxes.boxes().size(), std::size_t{1});
  const auto& box = boxes.boxes().front();
  QCOMPARE(box.title, QStringLiteral("エラー"));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.button_count, 1);
  // The file and the reason, as the core tells them.
  const auto expected = OpenAddressDatabase(folder.path());
  QVERIFY(!expected);
  QCOMPARE(expected.error().path, missing_file);
  QVERIFY2(box.text.contains(QString::fromStdString(missing_file.string())), qPrintable(box.text));
  QVERIFY2(box.text.contains(QString::fromStdString(expected.error().reason)),
           qPrintable(box.text));
  QVERIFY(!window_visible_with_box);
  QCOMPARE(shows.shown(), 0);
}

}  // namespace zorvik

QTEST_MAIN(zorvik::RunVornTest)
#include "run_vorn_test.moc"
