#pragma once

#include <QString>
#include <filesystem>

#include "data/load_error.hpp"
#include "ui/qt/background_start.hpp"
#include "update/download.hpp"
#include "update/update_sources.hpp"

namespace zorvik {

// The exit status when the data folder cannot be loaded.
inline constexpr int kLoadFailureStatus = 1;

// The text of the box that reports a data folder that cannot be loaded.
QString LoadFailureText(const LoadError& error);

// Loads the window's tables from `data_folder`, then shows the window and runs until it is
// closed. When the folder lacks registry files, it first offers to fetch them from `sources`,
// and loads again once they have come. When loading fails, or the files were not fetched, it
// says why in an error box, never shows the window and returns kLoadFailureStatus. Needs a
// QApplication. When `data_folder` is the shared one, `users_folder` names the user's own,
// which the fetch writes instead if this process cannot write the shared one.
int RunVorn(const std::filesystem::path& data_folder, const UpdateSources& sources,
            const TransferSettings& transfer = {}, const std::filesystem::path& users_folder = {});

// The same, the first load taking the tables from `opening` (of `data_folder`), which runs
// while the window is made.
int RunVorn(const std::filesystem::path& data_folder, DatabaseOpening opening,
            const UpdateSources& sources, const TransferSettings& transfer = {},
            const std::filesystem::path& users_folder = {});

}  // namespace zorvik
