/*
 * Drives the main window through key presses and checks its layout, focus order, lookups and
 * warnings. For each test, init() writes a small data folder, loads it into a new window and waits
 * until that window is active; cleanup() takes both down again. Keys are sent to the window and
 * reach whichever box has the focus, so tests depend on the focus being where they left it. Tests
 * that expect or rule out a message box create a ModalBoxWatcher before pressing Enter, because an
 * open modal box would otherwise hold up the key press.
 */
#include "ui/qt/frm_vorn.hpp"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "test_folder.hpp"
#include "ui/qt/modal_box_watcher.hpp"

namespace zorvik {
namespace {

using testing::ModalBoxWatcher;

const QString kErrorTitle = QStringLiteral("エラー");
// Spelled out by code point, so that a full-width katakana slipping in shows up.
const QString kEmptyAddressText =
    QStringLiteral("IP\uFF71\uFF84\uFF9E\uFF9A\uFF7Dを入力してください。");
const QString kNotAnAddressText = QStringLiteral("IPアドレスの形式が正しくありません。");
const QString kJapan = QStringLiteral("日本");

testing::DataFiles FixtureFiles() {
  testing::DataFiles files;
  // The country name is written as escaped bytes because this source is not in CP932.
  files.countries =
      "\x93\xfa\x96\x7b\tJP\r\n"  // 日本 in CP932
      "Australia\tAU\r\n";
  files.apnic =
      "apnic|JP|ipv4|125.58.192.0|8192|20050101|allocated\n"
      "apnic|AU|ipv4|1.1.1.0|256|20110811|assigned\n";
  return files;
}

// Where the caret and selection of a text box are.
struct Caret {
  int position;
  // Qt gives -1 when nothing is selected.
  int selection_start;
  QString selected;
  bool operator==(const Caret&) const = default;
};

Caret CaretOf(const QLineEdit& box) {
  return {box.cursorPosition(), box.selectionStart(), box.selectedText()};
}

// That exactly one box was shown, the warning box with `text`, the error title and one OK.
void CheckOneWarningBox(const ModalBoxWatcher& boxes, const QString& text) {
  // Comes first because front() needs a box to be there. A failed QCOMPARE returns only from this
  // helper, so callers must look at currentTestFailed() themselves.
  QCOMPARE(boxes.boxes().size(), std::size_t{1});
  const auto& box = boxes.boxes().front();
  QCOMPARE(box.text, text);
  QCOMPARE(box.title, kErrorTitle);
  QCOMPARE(box.icon, QMessageBox::Warning);
  QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(box.button_count, 1);
}

}  // namespace

class FrmVornTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before, and cleanup() after, each test function and each row of its data,
  // so nothing typed or looked up carries over.
  void init();
  void cleanup();

  // Qt Test uses a slot ending in _data to fill the table for the slot of the same name and does
  // not run it as a test.
  void controlsAreLaidOutAsDrawn_data();
  void controlsAreLaidOutAsDrawn();
  void shownAgainTheWindowKeepsItsControls();
  void windowStartsWithFocusInTheAddressBox();
  void tabCyclesThroughTheThreeBoxes();
  void addressBoxTakesAtMostFifteenCharacters();
  void enterLooksUpTheInitialText_data();
  void enterLooksUpTheInitialText();
  void lookupsOverwriteOrClearTheResults();
  void emptyAddressBoxWarns();
  void textThatIsNotAnAddressWarns_data();
  void textThatIsNotAnAddressWarns();
  void enterInTheResultBoxesStartsNothing();

 private:
  // Finds a box by its object name; null if the window has no such child.
  QLineEdit* Box(const char* name) const { return window_->findChild<QLineEdit*>(name); }
  // Keys go to the window as the system delivers them, reaching the focused box.
  void Press(Qt::Key key) { QTest::keyClick(window_->windowHandle(), key); }
  // Sends one key at a time to the focused box, so its length limit applies as it does for a user.
  void Type(const char* text) {
    for (; *text != '\0'; ++text) {
      QTest::keyClick(window_->windowHandle(), *text);
    }
  }
  // Sets the text without typing it, but Enter still goes to the focused box, so the focus must
  // already be in txtIP.
  void LookUp(const QString& address) {
    Box("txtIP")->setText(address);
    Press(Qt::Key_Return);
  }

  // Declared before the window, so that the window is destroyed first even if cleanup() does not
  // run.
  std::unique_ptr<testing::TestFolder> folder_;
  std::unique_ptr<frmVorn> window_;
};

void FrmVornTest::init() {
  folder_ = std::make_unique<testing::TestFolder>();
  // The files must be in place before Form_Load(), which reads them.
  testing::WriteDataFolder(*folder_, FixtureFiles());
  window_ = std::make_unique<frmVorn>(folder_->path());
  const auto failure = window_->Form_Load();
  // The failure is read only if there is one; after a good load it is empty.
  QVERIFY2(!failure, failure ? Describe(*failure).c_str() : "");
  window_->show();
  // Key presses rely on a focused box, so no test starts before the window is active.
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void FrmVornTest::cleanup() {
  window_.reset();
  folder_.reset();
}

void FrmVornTest::controlsAreLaidOutAsDrawn_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("text");
  // Twips of the drawing divided by 15.
  QTest::newRow("Label1") << "QLabel" << QRect(16, 16, 273, 17)
                          << QStringLiteral("IPアドレスを入力してエンターを押して下さい。");
  QTest::newRow("txtIP") << "QLineEdit" << QRect(72, 40, 153, 25) << QStringLiteral("125.58.193.3");
  QTest::newRow("Label2") << "QLabel" << QRect(16, 48, 41, 17)
                          << QStringLiteral("IP\uFF71\uFF84\uFF9E\uFF9A\uFF7D");
  QTest::newRow("Label3") << "QLabel" << QRect(16, 80, 49, 17) << QStringLiteral("国コード:");
  QTest::newRow("txtCC") << "QLineEdit" << QRect(72, 72, 49, 25) << QString();
  QTest::newRow("Label4") << "QLabel" << QRect(16, 112, 41, 17) << QStringLiteral("国名:");
  QTest::newRow("txtCN") << "QLineEdit" << QRect(72, 104, 233, 25) << QString();
}

void FrmVornTest::controlsAreLaidOutAsDrawn() {
  QFETCH(QString, kind);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  // The row's name doubles as the object name of the control.
  auto* control = window_->findChild<QWidget*>(QTest::currentDataTag());
  QVERIFY(control != nullptr);
  QVERIFY(control->inherits(kind.toLatin1()));
  QVERIFY(control->isVisible());
  QCOMPARE(control->geometry(), geometry);
  // Labels and text boxes share the table but differ in what can be checked: fit and glyphs for
  // the one, being editable for the other.
  if (auto* label = qobject_cast<QLabel*>(control)) {
    QCOMPARE(label->text(), text);
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    // The caption is drawn whole, in Japanese glyphs of the window's own font.
    const QFontMetrics metrics(label->font());
    QVERIFY2(
        metrics.horizontalAdvance(text) <= geometry.width(),
        qPrintable(
            QStringLiteral("%1 needs %2 pixels").arg(text).arg(metrics.horizontalAdvance(text))));
    QVERIFY2(metrics.height() <= geometry.height(), qPrintable(QFontInfo(label->font()).family()));
    // Goes by code point, so a character beyond U+FFFF would be tested as one and not as two
    // halves.
    for (const char32_t character : text.toUcs4()) {
      QVERIFY2(metrics.inFontUcs4(character), qPrintable(QFontInfo(label->font()).family()));
    }
  } else {
    auto* box = qobject_cast<QLineEdit*>(control);
    QCOMPARE(box->text(), text);
    QVERIFY(!box->isReadOnly());
  }
}

void FrmVornTest::shownAgainTheWindowKeepsItsControls() {
  Box("txtIP")->setText(QStringLiteral("1.1.1.7"));
  window_->hide();
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  for (const char* name : {"Label1", "txtIP", "Label2", "Label3", "txtCC", "Label4", "txtCN"}) {
    // A second show that built the controls again would leave two under one name.
    const auto controls = window_->findChildren<QWidget*>(name);
    QCOMPARE(controls.size(), 1);
    QVERIFY(controls.front()->isVisible());
  }
  QCOMPARE(Box("txtIP")->text(), QStringLiteral("1.1.1.7"));
}

void FrmVornTest::windowStartsWithFocusInTheAddressBox() {
  QCOMPARE(window_->objectName(), QStringLiteral("frmVorn"));
  QCOMPARE(window_->windowTitle(), QStringLiteral("Zorvik - IPアドレスから国名を調べるツール"));
  QCOMPARE(window_->size(), QSize(312, 148));
  // Equal smallest and largest sizes keep the window from being resized.
  QCOMPARE(window_->minimumSize(), QSize(312, 148));
  QCOMPARE(window_->maximumSize(), QSize(312, 148));
  QCOMPARE(QApplication::focusWidget(), Box("txtIP"));
  // Room for the longest dotted address, such as 255.255.255.255.
  QCOMPARE(Box("txtIP")->maxLength(), 15);
}

void FrmVornTest::tabCyclesThroughTheThreeBoxes() {
  // The focus starts in txtIP; three presses come back to it and the fourth shows that the round
  // begins again.
  for (const char* next : {"txtCC", "txtCN", "txtIP", "txtCC"}) {
    Press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Box(next));
  }
}

void FrmVornTest::addressBoxTakesAtMostFifteenCharacters() {
  Box("txtIP")->clear();
  // Sixteen digits, of which the last, the 6, must be refused.
  Type("1234567890123456");
  QCOMPARE(Box("txtIP")->text(), QStringLiteral("123456789012345"));
  // Typing only edits the text.
  QCOMPARE(Box("txtCC")->text(), QString());
  QCOMPARE(Box("txtCN")->text(), QString());
}

void FrmVornTest::enterLooksUpTheInitialText_data() {
  // Qt reports the two Enter keys as different keys, so each needs its own row.
  QTest::addColumn<Qt::Key>("key");
  QTest::newRow("Return") << Qt::Key_Return;
  QTest::newRow("keypad Enter") << Qt::Key_Enter;
}

void FrmVornTest::enterLooksUpTheInitialText() {
  QFETCH(Qt::Key, key);
  ModalBoxWatcher boxes;
  Press(key);
  QCOMPARE(Box("txtCC")->text(), QStringLiteral("JP"));
  QCOMPARE(Box("txtCN")->text(), kJapan);
  QCOMPARE(Box("txtIP")->text(), QStringLiteral("125.58.193.3"));
  QCOMPARE(QApplication::focusWidget(), Box("txtIP"));
  QVERIFY(boxes.boxes().empty());
}

void FrmVornTest::lookupsOverwriteOrClearTheResults() {
  const struct {
    const char* address;
    const char* cc;
    QString name;
  } steps[] = {
      {"1.1.1.7", "AU", QStringLiteral("Australia")},
      {"125.58.223.255", "JP", kJapan},  // a found address after another
      {"125.58.224.1", "", QString()},   // no block holds it: the earlier result goes
      {"1.1.1.255", "AU", QStringLiteral("Australia")},
      {"1.1.1.255", "AU", QStringLiteral("Australia")},  // Enter twice, same answer
  };
  ModalBoxWatcher boxes;
  QLineEdit* address_box = Box("txtIP");
  for (const auto& step : steps) {
    address_box->setText(QString::fromLatin1(step.address));
    address_box->setSelection(2, 3);
    const Caret before = CaretOf(*address_box);
    Press(Qt::Key_Return);
    QCOMPARE(Box("txtCC")->text(), QString::fromLatin1(step.cc));
    QCOMPARE(Box("txtCN")->text(), step.name);
    // The lookup leaves the address box as it was.
    QCOMPARE(address_box->text(), QString::fromLatin1(step.address));
    QVERIFY(CaretOf(*address_box) == before);
    QCOMPARE(QApplication::focusWidget(), address_box);
  }
  QVERIFY(boxes.boxes().empty());
}

void FrmVornTest::emptyAddressBoxWarns() {
  // Fills the result boxes first, so that the checks below can tell that the warning leaves them
  // alone.
  Press(Qt::Key_Return);
  Box("txtIP")->clear();
  ModalBoxWatcher boxes;
  Press(Qt::Key_Return);
  CheckOneWarningBox(boxes, kEmptyAddressText);
  // The helper's failure does not end this function by itself.
  if (QTest::currentTestFailed()) {
    return;
  }
  QCOMPARE(Box("txtCC")->text(), QStringLiteral("JP"));
  QCOMPARE(Box("txtCN")->text(), kJapan);
  // The window's focus stays in the address box (the offscreen platform does not give the
  // window back its activation after the box, so only the window's own record can be checked).
  QCOMPARE(window_->focusWidget(), Box("txtIP"));
}

void FrmVornTest::textThatIsNotAnAddressWarns_data() {
  QTest::addColumn<QString>("text");
  // Blanks are not treated as an empty box: they get the message about the format.
  QTest::newRow("blanks only") << QStringLiteral("   ");
  QTest::newRow("three parts") << QStringLiteral("1.2.3");
  QTest::newRow("part above 255") << QStringLiteral("1.2.3.256");
  QTest::newRow("sign") << QStringLiteral("+1.2.3.4");
}

void FrmVornTest::textThatIsNotAnAddressWarns() {
  QFETCH(QString, text);
  // Puts JP and its name in the result boxes, which the rejected text must not disturb.
  Press(Qt::Key_Return);
  ModalBoxWatcher boxes;
  LookUp(text);
  CheckOneWarningBox(boxes, kNotAnAddressText);
  if (QTest::currentTestFailed()) {
    return;
  }
  QCOMPARE(Box("txtCC")->text(), QStringLiteral("JP"));
  QCOMPARE(Box("txtCN")->text(), kJapan);
  // The rejected text stays in the box.
  QCOMPARE(Box("txtIP")->text(), text);
}

void FrmVornTest::enterInTheResultBoxesStartsNothing() {
  Press(Qt::Key_Return);
  ModalBoxWatcher boxes;
  // An address in the AU block, set but not looked up. If Enter in a result box started a lookup,
  // AU would replace what was typed there.
  Box("txtIP")->setText(QStringLiteral("1.1.1.1"));
  Press(Qt::Key_Tab);  // to txtCC, its text selected
  Type("ZZ");
  Press(Qt::Key_Return);
  Press(Qt::Key_Tab);  // to txtCN
  Type("x");
  Press(Qt::Key_Return);
  QCOMPARE(Box("txtCC")->text(), QStringLiteral("ZZ"));
  QCOMPARE(Box("txtCN")->text(), QStringLiteral("x"));
  QVERIFY(boxes.boxes().empty());

  // What was typed there is overwritten by the next lookup.
  Press(Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), Box("txtIP"));
  Press(Qt::Key_Return);
  QCOMPARE(Box("txtCC")->text(), QStringLiteral("AU"));
  QCOMPARE(Box("txtCN")->text(), QStringLiteral("Australia"));
}

}  // namespace zorvik

QTEST_MAIN(zorvik::FrmVornTest)
#include "frm_vorn_test.moc"
