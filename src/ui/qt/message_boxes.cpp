#include "ui/qt/message_boxes.hpp"

#include <QMessageBox>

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

}  // namespace zorvik
