#pragma once

#include <cstdio>
#include <string>

#include "data/data_folder_choice.hpp"
#include "data/load_error.hpp"

namespace zorvik {

// What to run to get the data that `error` found missing from the chosen folder, as a line for
// the message ("..., run: zorvik-update"); empty when the error is not a missing file.
std::string NoDataHint(const DataFolderChoice& choice, const LoadError& error);

// "zorvik-lookup: cannot load the data: ...", and the hint on a line of its own.
void ReportLoadFailure(const DataFolderChoice& choice, const LoadError& error, std::FILE* err);

}  // namespace zorvik
