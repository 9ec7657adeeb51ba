#pragma once

#include <filesystem>
#include <string>

#include "update/failure.hpp"

namespace zorvik {

// How a fetch of the registry files ended.
enum class FetchEnd {
  kFetched,      // all five are in the data folder: load it again
  kCancelled,    // the user cancelled it; nothing changed
  kUnreachable,  // no registry's server could be reached
  kFailed,       // a file failed its transfer, its check, or could not be written
};

// The end, and for every end but kFetched the text of the error box that says why, in
// Japanese, with the data folder's path.
struct FetchOutcome {
  FetchEnd end = FetchEnd::kFetched;
  std::u16string message;
};

// The outcome of an update that failed with `failure`; `cancelled` when the user had asked it
// to stop.
FetchOutcome FailedFetch(const UpdateFailure& failure, bool cancelled,
                         const std::filesystem::path& data_folder);

}  // namespace zorvik
