#pragma once

#include <QWidget>
#include <filesystem>
#include <optional>
#include <utility>

#include "base/expected.hpp"
#include "data/load_error.hpp"
#include "lookup/address_database.hpp"

class QLabel;
class QLineEdit;

namespace zorvik {

// The program's only window: the address box, the two result boxes and their labels, and the
// loaded tables the lookups run on.
class frmVorn : public QWidget {
  Q_OBJECT

 public:
  // The window reads its tables from `data_folder`. The program always passes the `data`
  // folder beside the executable; the tests pass a fixture folder of their own.
  explicit frmVorn(std::filesystem::path data_folder, QWidget* parent = nullptr);

  // Loads the tables. Call it once, before the window is first shown; a window whose load
  // failed is not to be shown. Returns why loading failed, if it did.
  std::optional<LoadError> Form_Load();
  // The same with the tables opened elsewhere (OpenAddressDatabase of the data folder), for
  // a start that opens them while the window is made.
  std::optional<LoadError> Form_Load(Expected<AddressDatabase, LoadError> opened);

  // Reads the tables from `data_folder` at the next Form_Load: the user's own folder, when a
  // first run fetched the files there because the shared folder could not be written.
  void UseDataFolder(std::filesystem::path data_folder) { data_folder_ = std::move(data_folder); }

  // Shows the window; the first time, then makes its controls.
  void setVisible(bool visible) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MakeControls();

  // Raised with the code of every character typed into txtIP, Enter being 13.
  void txtIP_KeyPress(int keyAscii);

  std::filesystem::path data_folder_;
  std::optional<AddressDatabase> database_;

  QLabel* Label1 = nullptr;
  QLineEdit* txtIP = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* txtCC = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* txtCN = nullptr;
};

}  // namespace zorvik
