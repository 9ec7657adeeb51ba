// The window's first run on Windows, in this process: the offer to fetch the missing registry
// files, the progress dialog, and the window that opens once they are in, against a server on
// 127.0.0.1. A thread of the test plays the user while RunVorn runs its message loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "data/data_folder.hpp"
#include "test_folder.hpp"
#include "ui/fetch_offer.hpp"
#include "ui/frm_vorn_layout.hpp"
#include "ui/win32/run_vorn.hpp"
#include "update/loopback_server.hpp"
#include "update/registry_fixtures.hpp"
#include "update/update_sources.hpp"
#include "window_driver.hpp"

namespace zorvik {
namespace {

using testing::ChildWindows;
using testing::FindVisibleWindow;
using testing::PressKey;
using testing::SelectAll;
using testing::TestFolder;
using testing::TextOf;
using testing::TypeText;
using testing::WaitFor;

constexpr int kMessageBoxText = 0xFFFF;

std::wstring Wide(std::u16string_view text) { return {text.begin(), text.end()}; }

// A data folder as a fresh installation has it: the country file and nothing else.
void WriteFirstRunFolder(const TestFolder& folder) {
  folder.Write(kCountryFileName, "\xef\xbb\xbf日本\tJP\r\n");
}

HWND ErrorBox() { return FindVisibleWindow(GetCurrentProcessId(), L"#32770", L"エラー"); }

void Click(HWND box, int button) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

// Runs the window on this thread while `user` acts on another; the window's exit status.
int RunWithUser(const std::filesystem::path& folder, const UpdateSources& sources,
                const std::function<void()>& user) {
  std::thread acting(user);
  const int status =
      RunVorn(GetModuleHandleW(nullptr), folder, SW_SHOWNORMAL, sources, testing::OneQuickTry());
  acting.join();
  return status;
}

// The offer: an error box with はい and いいえ, whatever the system's language, naming the
// missing files; the text once it has been found.
std::wstring AwaitOffer(HWND& box) {
  EXPECT_TRUE(WaitFor([&] { return (box = ErrorBox()) != nullptr; })) << "no offer";
  if (box == nullptr) {
    return {};
  }
  EXPECT_EQ(TextOf(GetDlgItem(box, IDYES)), Wide(kFetchOfferYes));
  EXPECT_EQ(TextOf(GetDlgItem(box, IDNO)), Wide(kFetchOfferNo));
  return TextOf(GetDlgItem(box, kMessageBoxText));
}

// Says はい to the offer and waits for the progress dialog; null when either does not come.
HWND AcceptOfferAndAwaitProgress() {
  HWND box = nullptr;
  AwaitOffer(box);
  if (box == nullptr) {
    return nullptr;
  }
  Click(box, IDYES);
  HWND dialog = nullptr;
  WaitFor([&] {
    dialog =
        FindVisibleWindow(GetCurrentProcessId(), L"ZorvikFetchProgress", Wide(kFetchProgressTitle));
    return dialog != nullptr;
  });
  return dialog;
}

TEST(WindowFirstRun, NoEndsWithStatusOneAndFetchesNothing) {
  TestFolder folder;
  WriteFirstRunFolder(folder);
  testing::LoopbackServer server;
  std::wstring offer;
  const int status = RunWithUser(folder.path(), MirrorSources(server.base_url()), [&] {
    HWND box = nullptr;
    offer = AwaitOffer(box);
    if (box != nullptr) {
      Click(box, IDNO);
    }
  });
  EXPECT_EQ(status, kLoadFailureStatus);
  EXPECT_NE(offer.find(L"delegated-apnic-latest.vorn"), std::wstring::npos);
  EXPECT_TRUE(server.requests().empty());
}

TEST(WindowFirstRun, YesFetchesWithProgressThenTheWindowAnswers) {
  TestFolder folder;
  WriteFirstRunFolder(folder);
  testing::LoopbackServer server;
  testing::ServeGoodSet(server);
  // Slowed down, so that the progress dialog stays long enough to be seen.
  const auto files = testing::NewStatistics();
  testing::Reply slow{200, files[1]};
  slow.trickle_bytes = 16;
  slow.trickle_pause = std::chrono::milliseconds(20);
  server.Serve("/delegated-apnic-latest", slow);
  std::wstring progress_title;
  std::wstring cc;
  const int status = RunWithUser(folder.path(), MirrorSources(server.base_url()), [&] {
    HWND dialog = AcceptOfferAndAwaitProgress();
    EXPECT_NE(dialog, nullptr) << "no progress dialog";
    if (dialog != nullptr) {
      progress_title = TextOf(dialog);
    }
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      window = FindVisibleWindow(GetCurrentProcessId(), L"", Wide(kFrmVornCaption));
      return window != nullptr;
    })) << "no window after the fetch";
    const auto controls = ChildWindows(window);
    ASSERT_EQ(controls.size(), kFrmVornControls.size());
    SelectAll(controls[1]);
    PressKey(controls[1], VK_DELETE);
    TypeText(controls[1], L"1.0.16.1");
    PressKey(controls[1], VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return TextOf(controls[4]) == L"JP"; })) << TextOf(controls[4]);
    cc = TextOf(controls[4]);
    PostMessageW(window, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(progress_title, Wide(kFetchProgressTitle));
  EXPECT_EQ(cc, L"JP");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "delegated-apnic-latest.vorn"));
}

TEST(WindowFirstRun, CancelStopsTheFetchAndChangesNothing) {
  TestFolder folder;
  WriteFirstRunFolder(folder);
  testing::LoopbackServer server;
  testing::ServeGoodSet(server);
  testing::Reply stalled{200, "never sent"};
  stalled.stall = true;
  server.Serve("/delegated-apnic-latest", stalled);
  std::wstring reason;
  const int status = RunWithUser(folder.path(), MirrorSources(server.base_url()), [&] {
    HWND dialog = AcceptOfferAndAwaitProgress();
    ASSERT_NE(dialog, nullptr) << "no progress dialog";
    EXPECT_EQ(TextOf(GetDlgItem(dialog, IDCANCEL)), Wide(kFetchCancel));
    Click(dialog, IDCANCEL);
    HWND end = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (end = ErrorBox()) != nullptr; })) << "no end box";
    reason = TextOf(GetDlgItem(end, kMessageBoxText));
    PostMessageW(end, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(status, kLoadFailureStatus);
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "delegated-afrinic-latest.vorn"));
}

TEST(WindowFirstRun, AnUnreachableServerIsToldInJapanese) {
  TestFolder folder;
  WriteFirstRunFolder(folder);
  std::wstring reason;
  const int status = RunWithUser(folder.path(), MirrorSources(testing::ClosedLoopbackUrl()), [&] {
    HWND box = nullptr;
    AwaitOffer(box);
    if (box == nullptr) {
      return;
    }
    Click(box, IDYES);
    ASSERT_TRUE(WaitFor([&] { return IsWindow(box) == FALSE; }));
    HWND end = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (end = ErrorBox()) != nullptr; })) << "no end box";
    reason = TextOf(GetDlgItem(end, kMessageBoxText));
    PostMessageW(end, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(status, kLoadFailureStatus);
  EXPECT_NE(reason.find(folder.path().wstring()), std::wstring::npos) << reason.size();
}

}  // namespace
}  // namespace zorvik
