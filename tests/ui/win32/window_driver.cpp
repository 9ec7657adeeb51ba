/*
 * Finds windows by process, class and title, reads their text and gives them input as a user
 * would, also across threads and processes. Input is posted and returns at once, while text is
 * fetched with a sent message that waits for the window's thread. A caller therefore posts its
 * input and then uses WaitFor until the text shows the result.
 */
#include "window_driver.hpp"

#include <thread>

namespace zorvik::testing {

// The condition is tested before the clock, so it runs at least once even with a limit of zero.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

namespace {

// Points to the caller's strings, which outlive it because EnumWindows returns only after the last
// callback.
struct WindowSearch {
  DWORD process_id;
  const std::wstring* class_name;
  const std::wstring* title;
  HWND found = nullptr;
};

BOOL CALLBACK CheckWindow(HWND window, LPARAM search_pointer) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows passes pointers as integers
  auto& search = *reinterpret_cast<WindowSearch*>(search_pointer);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // TextOf comes last because it waits for the other window's thread; the cheaper tests rule out
  // most windows first. An empty class name matches any class.
  if (owner == search.process_id && IsWindowVisible(window) &&
      (search.class_name->empty() || ClassOf(window) == *search.class_name) &&
      TextOf(window) == *search.title) {
    search.found = window;
    // FALSE ends the enumeration, so the first match is kept.
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND FindVisibleWindow(DWORD process_id, const std::wstring& class_name,
                       const std::wstring& title) {
  WindowSearch search{process_id, &class_name, &title};
  EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Direct children only, in z-order from the top; callers pick controls by their place in this
// list.
std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

std::wstring TextOf(HWND window) {
  // Sent, so that the text comes from the window's own thread, across processes.
  const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  // WM_GETTEXT counts the terminating null in the buffer size but not in its result: "JP" needs 3
  // characters and returns 2, to which the string is then cut.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const auto copied =
      SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return {name, static_cast<std::size_t>(length)};
}

RECT RectInParent(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  // Treats the rectangle as two points and maps them from the screen to the parent's client area:
  // with that area's origin at (100, 200), a corner at (110, 220) becomes (10, 20).
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

HWND FocusOf(DWORD thread_id) {
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the size is set.
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread_id, &info) ? info.hwndFocus : nullptr;
}

void TypeText(HWND box, std::wstring_view text) {
  for (const wchar_t c : text) {
    PostMessageW(box, WM_CHAR, c, 1);
  }
}

// The low word holds the repeat count and the scan code starts at bit 16; key-up also sets bits 30
// and 31, for a key that was down and is now released.
void PressKey(HWND box, WORD virtual_key) {
  const auto scan_code = static_cast<LPARAM>(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
  PostMessageW(box, WM_KEYDOWN, virtual_key, 1 | (scan_code << 16));
  PostMessageW(box, WM_KEYUP, virtual_key,
               1 | (scan_code << 16) | (LPARAM{1} << 30) | (LPARAM{1} << 31));
}

void SelectAll(HWND box) { PostMessageW(box, EM_SETSEL, 0, -1); }

StartedProgram::StartedProgram(const std::filesystem::path& program) {
  // Quoted so that a path with spaces stays one argument, and held in a string of its own because
  // CreateProcessW may write to the buffer.
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  started_ = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &startup, &process_) != 0;
}

StartedProgram::~StartedProgram() {
  if (!started_) {
    return;
  }
  // A wait of zero only asks whether the program still runs. TerminateProcess does not wait for
  // the end, hence the second wait before the handles are closed.
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, 10000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

// STILL_ACTIVE stands for a program that has not ended within the limit; it is left running for
// the destructor to end.
DWORD StartedProgram::WaitForExit(std::chrono::milliseconds limit) {
  if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    return STILL_ACTIVE;
  }
  DWORD status = STILL_ACTIVE;
  GetExitCodeProcess(process_.hProcess, &status);
  return status;
}

}  // namespace zorvik::testing
