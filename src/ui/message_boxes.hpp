#pragma once

#include <QString>

class QWidget;

namespace zorvik {

inline constexpr char16_t kEmptyAddressMessage[] = u"IPｱﾄﾞﾚｽを入力してください。";
inline constexpr char16_t kNotAnAddressMessage[] = u"IPアドレスの形式が正しくありません。";

// Modal boxes titled "エラー" with a single OK button; they return once the user has closed them.
void ShowWarningBox(QWidget* parent, const QString& text);
void ShowErrorBox(QWidget* parent, const QString& text);

}  // namespace zorvik
