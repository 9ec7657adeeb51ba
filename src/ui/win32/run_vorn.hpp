#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "data/load_error.hpp"

namespace zorvik {

// The exit status when the data folder cannot be loaded.
inline constexpr int kLoadFailureStatus = 1;

// The text of the box that reports a data folder that cannot be loaded.
std::wstring LoadFailureText(const LoadError& error);

// Loads the window's tables from `data_folder`, then shows the window and runs the message loop
// until it is closed. When loading fails it reports why in an error box, never shows the window
// and returns kLoadFailureStatus.
int RunVorn(HINSTANCE instance, const std::filesystem::path& data_folder, int show_command);

}  // namespace zorvik
