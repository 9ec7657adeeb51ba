#pragma once

#include <QString>

class QWidget;

namespace zorvik {

// Modal boxes titled "エラー" with a single OK button; they return once the user has closed them.
void ShowWarningBox(QWidget* parent, const QString& text);
void ShowErrorBox(QWidget* parent, const QString& text);

// An error box that asks a question, with the buttons はい and いいえ, はい the default; true
// when the user chose はい.
bool AskInErrorBox(QWidget* parent, const QString& text);

}  // namespace zorvik
