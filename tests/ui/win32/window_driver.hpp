#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zorvik::testing {

// What a person sees of another process's windows and does to them: find a window, read its
// text, type into it, press keys. Typing posts the messages a keyboard would bring, so they
// arrive through the program's own message loop.

// Waits until `condition` holds, for at most `limit`; true if it did.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(60));

// A visible top-level window of process `process_id` with this class (any when empty) and
// title, or null.
HWND FindVisibleWindow(DWORD process_id, const std::wstring& class_name, const std::wstring& title);

// The child windows in their order, which is the dialog navigation's tab order.
std::vector<HWND> ChildWindows(HWND parent);

std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);
// The window's rectangle within its parent's client area.
RECT RectInParent(HWND window);
// The window that has the keyboard focus in the thread `thread_id`.
HWND FocusOf(DWORD thread_id);

void TypeText(HWND box, std::wstring_view text);
void PressKey(HWND box, WORD virtual_key);
// Selects the whole text of `box`, so that what is typed next replaces it.
void SelectAll(HWND box);

// A program started with no standard handles; ended, if still running, when the object goes.
class StartedProgram {
 public:
  explicit StartedProgram(const std::filesystem::path& program);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] DWORD process_id() const { return process_.dwProcessId; }
  [[nodiscard]] DWORD thread_id() const { return process_.dwThreadId; }
  // Waits for the program to end; its exit status, or STILL_ACTIVE if it does not.
  DWORD WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(30));

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

}  // namespace zorvik::testing
