#pragma once

#include <QString>

class QWidget;

namespace zorvik {

// Modal boxes titled "エラー" with a single OK button; they return once the user has closed them.
void ShowWarningBox(QWidget* parent, const QString& text);
void ShowErrorBox(QWidget* parent, const QString& text);

}  // namespace zorvik
