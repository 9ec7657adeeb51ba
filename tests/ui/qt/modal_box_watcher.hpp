#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

namespace zorvik::testing {

// What a message box showed while it was open.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  int button_count = 0;
  QStringList button_texts;
};

// Watches for modal message boxes while it lives: each one is recorded while it is open, then
// answered with `answer` where the box has that button, else with OK (or closed), so that a box
// the test did not expect cannot hang the test.
class ModalBoxWatcher {
 public:
  // `on_box`, if given, runs while each box is still open.
  explicit ModalBoxWatcher(std::function<void()> on_box = {},
                           QMessageBox::StandardButton answer = QMessageBox::Ok);

  [[nodiscard]] const std::vector<SeenBox>& boxes() const { return boxes_; }

 private:
  void Poll();

  std::function<void()> on_box_;
  QMessageBox::StandardButton answer_;
  std::vector<SeenBox> boxes_;
  QTimer timer_;
};

}  // namespace zorvik::testing
