#include "ui/qt/run_vorn.hpp"

#include <QApplication>

#include "ui/qt/frm_vorn.hpp"
#include "ui/qt/message_boxes.hpp"

namespace zorvik {

QString LoadFailureText(const LoadError& error) {
  return QStringLiteral("データを読み込めませんでした。\n") +
         QString::fromLocal8Bit(Describe(error));
}

int RunVorn(const std::filesystem::path& data_folder) {
  frmVorn window(data_folder);
  if (const auto failure = window.Form_Load()) {
    ShowErrorBox(nullptr, LoadFailureText(*failure));
    return kLoadFailureStatus;
  }
  window.show();
  return QApplication::exec();
}

}  // namespace zorvik
