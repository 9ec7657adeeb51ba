#include "ui/qt/frm_vorn.hpp"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <array>
#include <string_view>
#include <utility>

#include "ui/frm_vorn_layout.hpp"
#include "ui/qt/caption_font.hpp"
#include "ui/qt/message_boxes.hpp"
#include "ui/qt/qt_text.hpp"
#include "ui/vorn_logic.hpp"

namespace zorvik {
namespace {

// The layout was drawn for a 9-point proportional Japanese UI font. Qt's default font takes its
// Japanese glyphs from a fixed-width font, in which "国コード:" loses its colon, so the fonts the
// layout was drawn for come first; the size is then fitted to the captions.
QFont PreferredFont(QFont font) {
  font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("MS UI Gothic"),
                    QStringLiteral("MS PGothic"), font.family()});
  return font;
}

consteval const ControlLayout& LayoutOf(std::string_view name) {
  for (const ControlLayout& control : kFrmVornControls) {
    if (control.name == name) {
      return control;
    }
  }
  throw "no such control";  // consteval: a wrong name fails the build
}

QString Utf8ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void Place(QWidget* control, const ControlLayout& layout) {
  control->setObjectName(
      QString::fromLatin1(layout.name.data(), static_cast<qsizetype>(layout.name.size())));
  control->setGeometry(TwipsToPixels(layout.left), TwipsToPixels(layout.top),
                       TwipsToPixels(layout.width), TwipsToPixels(layout.height));
}

// A label's caption and the width it is placed at.
CaptionBox CaptionOf(const ControlLayout& label) {
  return {ToQString(label.initial_text), TwipsToPixels(label.width)};
}

QLabel* MakeLabel(QWidget* window, const ControlLayout& layout) {
  auto* label = new QLabel(ToQString(layout.initial_text), window);
  label->setTextFormat(Qt::PlainText);
  Place(label, layout);
  return label;
}

QLineEdit* MakeTextBox(QWidget* window, const ControlLayout& layout) {
  auto* box = new QLineEdit(ToQString(layout.initial_text), window);
  Place(box, layout);
  return box;
}

// The character code a key press types, as the key-press handler sees it; none for keys that
// type nothing (arrows, Shift and the like).
std::optional<int> CharacterCodeOf(const QKeyEvent& event) {
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
    return 13;
  }
  const QString text = event.text();
  if (text.isEmpty()) {
    return std::nullopt;
  }
  return text.front().unicode();
}

}  // namespace

frmVorn::frmVorn(std::filesystem::path data_folder, QWidget* parent)
    : QWidget(parent), data_folder_(std::move(data_folder)) {
  setObjectName(QStringLiteral("frmVorn"));
  setWindowTitle(ToQString(kFrmVornCaption));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(TwipsToPixels(kClientWidthTwips), TwipsToPixels(kClientHeightTwips));
}

void frmVorn::setVisible(bool visible) {
  // The window is mapped first and its controls made after: nothing is painted before the event
  // loop handles the first expose, by which time they are all there, so the first picture is
  // the whole window as before, and the map does not wait for the fonts and the controls.
  QWidget::setVisible(visible);
  if (visible && Label1 == nullptr) {
    MakeControls();
  }
}

void frmVorn::MakeControls() {
  // Whatever Japanese font the system gives, every caption is shown whole. Fitted from the
  // layout before the controls are made, so that they are laid out once, in the font they show.
  const std::array<CaptionBox, 4> captions{{
      CaptionOf(LayoutOf("Label1")),
      CaptionOf(LayoutOf("Label2")),
      CaptionOf(LayoutOf("Label3")),
      CaptionOf(LayoutOf("Label4")),
  }};
  setFont(FitCaptions(PreferredFont(font()), captions));

  // Made in tab order, which is also the order Qt moves the focus in.
  Label1 = MakeLabel(this, LayoutOf("Label1"));
  txtIP = MakeTextBox(this, LayoutOf("txtIP"));
  Label2 = MakeLabel(this, LayoutOf("Label2"));
  Label3 = MakeLabel(this, LayoutOf("Label3"));
  txtCC = MakeTextBox(this, LayoutOf("txtCC"));
  Label4 = MakeLabel(this, LayoutOf("Label4"));
  txtCN = MakeTextBox(this, LayoutOf("txtCN"));

  setTabOrder(txtIP, txtCC);
  setTabOrder(txtCC, txtCN);

  txtIP->setMaxLength(kTxtIpMaxLength);
  txtIP->installEventFilter(this);

  // The window is on screen already, so Qt leaves its new children hidden until told.
  for (QWidget* control :
       {static_cast<QWidget*>(Label1), static_cast<QWidget*>(txtIP), static_cast<QWidget*>(Label2),
        static_cast<QWidget*>(Label3), static_cast<QWidget*>(txtCC), static_cast<QWidget*>(Label4),
        static_cast<QWidget*>(txtCN)}) {
    control->show();
  }
}

std::optional<LoadError> frmVorn::Form_Load() {
  return Form_Load(OpenAddressDatabaseForIpv4(data_folder_));
}

std::optional<LoadError> frmVorn::Form_Load(Expected<AddressDatabase, LoadError> opened) {
  if (!opened) {
    return opened.error();
  }
  database_.emplace(std::move(opened).value());
  return std::nullopt;
}

bool frmVorn::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtIP && event->type() == QEvent::KeyPress) {
    if (const auto code = CharacterCodeOf(*static_cast<QKeyEvent*>(event))) {
      txtIP_KeyPress(*code);
    }
  }
  // The key goes on to txtIP whatever the handler did.
  return QWidget::eventFilter(watched, event);
}

void frmVorn::txtIP_KeyPress(int keyAscii) {
  // A window whose tables are not loaded is never shown, so has nothing to answer with.
  if (keyAscii != 13 || !database_) {
    return;
  }
  const QByteArray text = txtIP->text().toUtf8();
  const AddressBoxResponse response =
      RespondToEnter(std::string_view(text.constData(), text.size()), *database_);
  if (response.warning) {
    ShowWarningBox(this, ToQString(*response.warning));
    // Without a window manager nobody hands the X input focus back once the box is gone.
    activateWindow();
    txtIP->setFocus(Qt::OtherFocusReason);
    return;
  }
  txtCN->setText(Utf8ToQString(response.country_name));
  txtCC->setText(Utf8ToQString(response.country_code));
}

}  // namespace zorvik
