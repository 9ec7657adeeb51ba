/*
 * Stands in for the user when a modal message box opens. A timer, which keeps firing inside the
 * box's own event loop, polls for a visible box, records what it shows, runs the optional callback
 * and then closes it.
 */
#include "ui/qt/modal_box_watcher.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <utility>

namespace zorvik::testing {

ModalBoxWatcher::ModalBoxWatcher(std::function<void()> on_box, QMessageBox::StandardButton answer)
    : on_box_(std::move(on_box)), answer_(answer) {
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start();
}

void ModalBoxWatcher::Poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) {
    return;
  }
  QStringList button_texts;
  for (const QAbstractButton* button : box->buttons()) {
    button_texts.push_back(button->text());
  }
  // Recorded before the callback and the click, while the box is still open.
  boxes_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                    static_cast<int>(box->buttons().size()), button_texts});
  if (on_box_) {
    on_box_();
  }
  // Without the wanted button, OK is tried, then done(0), so that a box cannot stay open and block
  // the test.
  if (QAbstractButton* chosen = box->button(answer_)) {
    chosen->click();
  } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
    ok->click();
  } else {
    box->done(0);
  }
}

}  // namespace zorvik::testing
