#pragma once

#include <filesystem>

#include "ui/fetch/fetch_outcome.hpp"
#include "update/download.hpp"
#include "update/update_sources.hpp"

namespace zorvik {

// Fetches the registry files into `data_folder` while a modal progress dialog shows each
// file's name and bytes, with a cancel button; returns once the fetch is over.
FetchOutcome FetchWithProgress(const std::filesystem::path& data_folder,
                               const UpdateSources& sources, const TransferSettings& transfer);

}  // namespace zorvik
