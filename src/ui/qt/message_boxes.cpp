/*
 * Runs each box from the stack with exec, which blocks in its own event loop until the user
 * answers. The plain boxes share one helper and differ in their icon; the question builds its own
 * box, since it needs two buttons and their result.
 */
#include "ui/qt/message_boxes.hpp"

#include <QAbstractButton>
#include <QMessageBox>

#include "ui/fetch_offer.hpp"
#include "ui/qt/qt_text.hpp"

namespace zorvik {
namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QStringLiteral("エラー"), text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

void ShowWarningBox(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::Warning, text);
}

void ShowErrorBox(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::Critical, text);
}

bool AskInErrorBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), text,
                  QMessageBox::Yes | QMessageBox::No, parent);
  // Qt's own labels are English unless its translations are installed and loaded.
  box.button(QMessageBox::Yes)->setText(ToQString(kFetchOfferYes));
  box.button(QMessageBox::No)->setText(ToQString(kFetchOfferNo));
  box.setDefaultButton(QMessageBox::Yes);
  // Esc counts as No, the only button with a rejecting role, so dismissing the box gives false.
  return box.exec() == QMessageBox::Yes;
}

}  // namespace zorvik
