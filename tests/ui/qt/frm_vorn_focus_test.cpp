// The window on a real X server with no window manager, where nothing but the program itself
// gives the focus back after a modal box closes.

#include <xcb/xcb.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "test_folder.hpp"
#include "ui/qt/frm_vorn.hpp"
#include "ui/qt/modal_box_watcher.hpp"

namespace zorvik {
namespace {

// The window that holds the X server's input focus, asked on a connection of the test's own,
// so that the answer is the server's and not Qt's record of it.
xcb_window_t XInputFocus() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  auto* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  const xcb_window_t focus = reply != nullptr ? reply->focus : xcb_window_t{XCB_NONE};
  std::free(reply);
  xcb_disconnect(connection);
  return focus;
}

}  // namespace

class FrmVornFocusTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void focusReturnsToTheAddressBoxAfterTheWarning_data();
  void focusReturnsToTheAddressBoxAfterTheWarning();

 private:
  QLineEdit* Box(const char* name) const { return window_->findChild<QLineEdit*>(name); }

  std::unique_ptr<testing::TestFolder> folder_;
  std::unique_ptr<frmVorn> window_;
};

void FrmVornFocusTest::init() {
  folder_ = std::make_unique<testing::TestFolder>();
  testing::WriteDataFolder(*folder_, {});
  window_ = std::make_unique<frmVorn>(folder_->path());
  const auto failure = window_->Form_Load();
  QVERIFY2(!failure, failure ? Describe(*failure).c_str() : "");
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  // No window manager activates a window that is mapped, so the test does.
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  QCOMPARE(QApplication::focusWidget(), Box("txtIP"));
}

void FrmVornFocusTest::cleanup() {
  window_.reset();
  folder_.reset();
}

void FrmVornFocusTest::focusReturnsToTheAddressBoxAfterTheWarning_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("empty") << QString();
  QTest::newRow("not an address") << QStringLiteral("1.2.3");
}

void FrmVornFocusTest::focusReturnsToTheAddressBoxAfterTheWarning() {
  QFETCH(QString, text);
  QLineEdit* address_box = Box("txtIP");
  address_box->setText(text);
  testing::ModalBoxWatcher boxes;
  QTest::keyClick(window_->windowHandle(), Qt::Key_Return);
  QCOMPARE(boxes.boxes().size(), std::size_t{1});

  // Qt notices a lost X input focus only after a short delay, so give it time to.
  QTest::qWait(1000);
  QCOMPARE(QApplication::activeWindow(), window_.get());
  QCOMPARE(XInputFocus(), static_cast<xcb_window_t>(window_->winId()));
  QCOMPARE(QApplication::focusWidget(), address_box);
  QVERIFY(address_box->hasFocus());

  // Keys the system delivers to the active window reach the address box.
  address_box->clear();
  for (const char key : {'1', '.', '1'}) {
    QTest::keyClick(QApplication::activeWindow()->windowHandle(), key);
  }
  QCOMPARE(address_box->text(), QStringLiteral("1.1"));
}

}  // namespace zorvik

QTEST_MAIN(zorvik::FrmVornFocusTest)
#include "frm_vorn_focus_test.moc"
