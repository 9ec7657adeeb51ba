#pragma once

#include <windows.h>

#include <array>
#include <filesystem>
#include <optional>
#include <utility>

#include "data/load_error.hpp"
#include "lookup/address_database.hpp"
#include "ui/win32/dpi_functions.hpp"

namespace zorvik {

// The program's only window: the address box, the two result boxes and their labels, and the
// loaded tables the lookups run on. It owns its window handle and font.
class frmVorn {
 public:
  // The window reads its tables from `data_folder`, the `data` folder beside the executable.
  explicit frmVorn(std::filesystem::path data_folder);
  ~frmVorn();
  frmVorn(const frmVorn&) = delete;
  frmVorn& operator=(const frmVorn&) = delete;

  // Makes the window and its controls, hidden; false if Windows refuses.
  bool Create(HINSTANCE instance);

  // Loads the tables. Call it once, before the window is first shown; a window whose load
  // failed is not to be shown. Returns why loading failed, if it did.
  std::optional<LoadError> Form_Load();

  // Reads the tables from `data_folder` at the next Form_Load: the user's own folder, when a
  // first run fetched the files there because the shared folder could not be written.
  void UseDataFolder(std::filesystem::path data_folder) { data_folder_ = std::move(data_folder); }

  // Shows the window with the focus in txtIP.
  void Show(int show_command);

  // Gives the window's keyboard navigation (Tab between the boxes) its turn at a message from
  // the loop; true when it took the message.
  bool TakeDialogMessage(MSG& message);

 private:
  // The controls in tab order, which is also the order they are made in.
  enum Control { kLabel1, kTxtIp, kLabel2, kLabel3, kTxtCc, kLabel4, kTxtCn, kControlCount };

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK TxtIpProcedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam,
                                         UINT_PTR id, DWORD_PTR self);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  // Sizes the window and places and sets the font of every control for `dpi`.
  void LayOut(int dpi);

  // Raised with the code of every character typed into txtIP, Enter being 13.
  void txtIP_KeyPress(int keyAscii);

  std::filesystem::path data_folder_;
  std::optional<AddressDatabase> database_;
  DpiFunctions dpi_functions_;
  HWND window_ = nullptr;
  std::array<HWND, kControlCount> controls_{};
  HFONT font_ = nullptr;
  // The control that had the focus when the window was last deactivated.
  HWND focus_ = nullptr;
};

}  // namespace zorvik
