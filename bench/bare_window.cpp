// The least window Qt can show: an empty top-level widget with the window's caption and client
// size, and no controls, data or fonts of its own. Timed beside the window by
// zorvik_window_shown, it shows how much of the window's start is Qt's own.
#include <QApplication>
#include <QString>
#include <QWidget>

#include "ui/frm_vorn_layout.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  const std::u16string_view caption = zorvik::kFrmVornCaption;
  window.setWindowTitle(
      QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
  window.resize(zorvik::TwipsToPixels(zorvik::kClientWidthTwips),
                zorvik::TwipsToPixels(zorvik::kClientHeightTwips));
  window.show();
  return QApplication::exec();
}
