// zorvik.exe as a person uses it: started beside a data folder, typed into, read back.
#include "window_driver.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "data/data_folder.hpp"
#include "test_folder.hpp"
#include "ui/dpi_scaling.hpp"
#include "ui/frm_vorn_layout.hpp"
#include "ui/vorn_logic.hpp"

namespace zorvik {
namespace {

using testing::ChildWindows;
using testing::ClassOf;
using testing::DataFiles;
using testing::FindVisibleWindow;
using testing::FocusOf;
using testing::PressKey;
using testing::RectInParent;
using testing::SelectAll;
using testing::SharedStatistics;
using testing::StartedProgram;
using testing::TestFolder;
using testing::TextOf;
using testing::TypeText;
using testing::WaitFor;
using testing::WriteDataFolder;

namespace fs = std::filesystem;

std::wstring Wide(std::u16string_view text) { return {text.begin(), text.end()}; }

const std::wstring kCaption = Wide(kFrmVornCaption);
const std::wstring kBoxTitle = L"エラー";
constexpr int kMessageBoxText = 0xFFFF;

// In UTF-8, so that the names read alike under every code page.
constexpr std::string_view kCountries =
    "\xef\xbb\xbf日本\tJP\r\n中国\tCN\r\nアメリカ合衆国\tUS\r\nAustralia\tAU\r\n";

// zorvik.exe copied into a folder of its own, with the registries' statistics of one day in the
// data folder beside it.
class Installation {
 public:
  Installation() {
    fs::copy_file(fs::absolute(ZORVIK_WINDOW_EXE), program());
    fs::create_directory(data());
  }
  [[nodiscard]] fs::path program() const { return folder_.path() / "zorvik.exe"; }
  [[nodiscard]] fs::path data() const { return folder_.path() / "data"; }

 private:
  TestFolder folder_;
};

// The running window and its seven controls, in the order they were made.
class WindowDriver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path statistics = SharedStatistics("2026-02-13");
    if (statistics.empty()) {
      return;
    }
    installation_ = new Installation;
    std::ofstream(installation_->data() / kCountryFileName, std::ios::binary) << kCountries;
    for (const RegistryFile& registry : kRegistryFiles) {
      const std::string name(registry.file_name);
      fs::copy_file(statistics / name.substr(0, name.size() - 5),
                    installation_->data() / registry.file_name);
    }
  }
  static void TearDownTestSuite() {
    delete installation_;
    installation_ = nullptr;
  }

  void SetUp() override {
    if (installation_ == nullptr) {
      GTEST_SKIP() << "no registry statistics on this machine";
    }
    program_.emplace(installation_->program());
    ASSERT_TRUE(program_->started());
    ASSERT_TRUE(WaitFor([&] {
      window_ = FindVisibleWindow(program_->process_id(), L"", kCaption);
      return window_ != nullptr;
    })) << "no window";
    const auto children = ChildWindows(window_);
    ASSERT_EQ(children.size(), kFrmVornControls.size());
    Label1 = children[0];
    txtIP = children[1];
    txtCC = children[4];
    txtCN = children[6];
  }

  void TearDown() override {
    if (window_ != nullptr) {
      PostMessageW(window_, WM_CLOSE, 0, 0);
      EXPECT_EQ(program_->WaitForExit(), 0U);
    }
  }

  [[nodiscard]] HWND Focus() const { return FocusOf(program_->thread_id()); }

  // Replaces the address with `address` and presses Enter, as a person would.
  void EnterAddress(std::wstring_view address) {
    SelectAll(txtIP);
    PressKey(txtIP, VK_DELETE);
    TypeText(txtIP, address);
    PressKey(txtIP, VK_RETURN);
  }

  // Waits for the result boxes to show `code` and `name`.
  ::testing::AssertionResult ResultsBecome(const std::wstring& code, const std::wstring& name) {
    if (WaitFor([&] { return TextOf(txtCC) == code && TextOf(txtCN) == name; },
                std::chrono::seconds(10))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "txtCC " << ::testing::PrintToString(TextOf(txtCC))
                                         << ", txtCN " << ::testing::PrintToString(TextOf(txtCN));
  }

  // The program's warning or error box, once it is up.
  HWND WaitForBox() {
    HWND box = nullptr;
    WaitFor(
        [&] {
          box = FindVisibleWindow(program_->process_id(), L"#32770", kBoxTitle);
          return box != nullptr;
        },
        std::chrono::seconds(10));
    return box;
  }

  static Installation* installation_;
  std::optional<StartedProgram> program_;
  HWND window_ = nullptr;
  HWND Label1 = nullptr;
  HWND txtIP = nullptr;
  HWND txtCC = nullptr;
  HWND txtCN = nullptr;
};

Installation* WindowDriver::installation_ = nullptr;

TEST_F(WindowDriver, LaysOutTheControlsAsDrawnAt96Dpi) {
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 312);
  EXPECT_EQ(client.bottom, 148);
  // A fixed layout in a window of fixed size.
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0U);
  EXPECT_NE(style & WS_SYSMENU, 0U);

  const auto children = ChildWindows(window_);
  for (std::size_t i = 0; i < kFrmVornControls.size(); ++i) {
    const ControlLayout& layout = kFrmVornControls[i];
    SCOPED_TRACE(layout.name);
    const bool is_box = layout.kind == ControlKind::kTextBox;
    EXPECT_EQ(CharUpperW(ClassOf(children[i]).data()), std::wstring(is_box ? L"EDIT" : L"STATIC"));
    EXPECT_EQ(TextOf(children[i]), Wide(layout.initial_text));
    const RECT rect = RectInParent(children[i]);
    const PixelRect expected = ControlRectAtDpi(layout, 96);
    EXPECT_EQ(rect.left, expected.left);
    EXPECT_EQ(rect.top, expected.top);
    EXPECT_EQ(rect.right - rect.left, expected.width);
    EXPECT_EQ(rect.bottom - rect.top, expected.height);
    const auto control_style = static_cast<DWORD>(GetWindowLongPtrW(children[i], GWL_STYLE));
    // Only the boxes take the focus; every box is editable, as in the Qt window.
    EXPECT_EQ((control_style & WS_TABSTOP) != 0, is_box);
    EXPECT_EQ(control_style & (ES_READONLY | ES_MULTILINE), 0U);
  }
  EXPECT_EQ(SendMessageW(txtIP, EM_GETLIMITTEXT, 0, 0), kTxtIpMaxLength);
  EXPECT_EQ(Focus(), txtIP);
}

TEST_F(WindowDriver, EnterLooksUpTheAddressAndKeepsTheFocus) {
  // Right after start-up, the address the box starts with.
  PressKey(txtIP, VK_RETURN);
  EXPECT_TRUE(ResultsBecome(L"CN", L"中国"));

  EnterAddress(L"8.8.8.8");
  EXPECT_TRUE(ResultsBecome(L"US", L"アメリカ合衆国"));
  EXPECT_EQ(TextOf(txtIP), L"8.8.8.8");
  EXPECT_EQ(Focus(), txtIP);

  // No block holds a private address: both boxes are emptied, not left showing the US.
  EnterAddress(L"10.1.2.3");
  EXPECT_TRUE(ResultsBecome(L"", L""));
}

// Enter in either result box starts nothing, and a sixteenth character cannot be typed.
TEST_F(WindowDriver, OnlyEnterInTheAddressBoxLooksUp) {
  PressKey(txtCC, VK_RETURN);
  PressKey(txtCN, VK_RETURN);
  EnterAddress(L"1234567890123456");
  // The box comes after every key before it has been handled.
  HWND box = WaitForBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TextOf(txtCC), L"");
  EXPECT_EQ(TextOf(txtCN), L"");
  EXPECT_EQ(TextOf(txtIP), L"123456789012345");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(WindowDriver, TabMovesBetweenTheThreeBoxes) {
  for (HWND next : {txtCC, txtCN, txtIP}) {
    PressKey(Focus(), VK_TAB);
    EXPECT_TRUE(WaitFor([&] { return Focus() == next; }, std::chrono::seconds(10)));
  }
}

struct WarningCase {
  const char* name;
  std::wstring_view typed;
  std::u16string_view message;
};

TEST_F(WindowDriver, WarningBoxesLeaveTheResultsAndGiveTheFocusBack) {
  PressKey(txtIP, VK_RETURN);
  ASSERT_TRUE(ResultsBecome(L"CN", L"中国"));
  const WarningCase cases[] = {
      {"empty", L"", kEmptyAddressMessage},
      {"three parts", L"1.2.3", kNotAnAddressMessage},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.name);
    EnterAddress(c.typed);
    HWND box = WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(box, kMessageBoxText)), Wide(c.message));
    // Modal to the window.
    EXPECT_EQ(GetWindow(box, GW_OWNER), window_);
    EXPECT_FALSE(IsWindowEnabled(window_));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(
        WaitFor([&] { return !IsWindow(box) && Focus() == txtIP; }, std::chrono::seconds(10)));
    EXPECT_TRUE(IsWindowEnabled(window_));
    EXPECT_EQ(TextOf(txtCC), L"CN");
    EXPECT_EQ(TextOf(txtCN), L"中国");
  }
}

// A file that is there but is no registry's statistics, as an error page saved under its name:
// an error box, not the offer to fetch that a missing file gives.
TEST(WindowLoadFailure, ErrorBoxNamesTheFileAndTheWindowNeverShows) {
  const Installation installation;
  TestFolder staging;
  WriteDataFolder(staging, DataFiles{});
  staging.Write("delegated-lacnic-latest.vorn",
                "<html><body>503 Service Unavailable</body></html>\n");
  for (const auto& file : fs::directory_iterator(staging.path())) {
    fs::copy_file(file.path(), installation.data() / file.path().filename());
  }
  StartedProgram program(installation.program());
  ASSERT_TRUE(program.started());
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    box = FindVisibleWindow(program.process_id(), L"#32770", kBoxTitle);
    return box != nullptr;
  }));
  const std::wstring text = TextOf(GetDlgItem(box, kMessageBoxText));
  EXPECT_EQ(text.rfind(L"データを読み込めませんでした。\n", 0), 0U) << text.size();
  EXPECT_NE(text.find(L"LACNIC の統計ファイルではありません。"), std::wstring::npos);
  EXPECT_EQ(GetDlgItem(box, IDYES), nullptr);
  EXPECT_NE(text.find((installation.data() / "delegated-lacnic-latest.vorn").wstring()),
            std::wstring::npos);
  EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
  EXPECT_EQ(FindVisibleWindow(program.process_id(), L"", kCaption), nullptr);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.WaitForExit(), 1U);
}

}  // namespace
}  // namespace zorvik
