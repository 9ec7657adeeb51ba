#pragma once

#include <windows.h>

#include <filesystem>

#include "ui/fetch/fetch_outcome.hpp"
#include "update/download.hpp"
#include "update/update_sources.hpp"

namespace zorvik {

// Fetches the registry files into `data_folder` from `sources` while a dialog shows each
// file's progress and offers to cancel; returns once the fetch is over, however it ended.
FetchOutcome FetchWithProgress(HINSTANCE instance, const std::filesystem::path& data_folder,
                               const UpdateSources& sources, const TransferSettings& transfer);

}  // namespace zorvik
