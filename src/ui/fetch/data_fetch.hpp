#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "ui/fetch/fetch_outcome.hpp"
#include "ui/fetch_offer.hpp"
#include "update/download.hpp"
#include "update/update_sources.hpp"

namespace zorvik {

// What a running fetch has to tell the window: where it has got to and, once it is over, how
// it ended.
struct FetchNews {
  FetchProgress progress;
  std::optional<FetchOutcome> outcome;
};

// Fetches the five registry files into a data folder on a thread of its own, for a window
// whose own thread keeps its progress dialog alive meanwhile.
//
// The window's thread makes it, takes the news with Take() whenever `wake` has been called and
// shows them, and calls Cancel() from its cancel button. `wake` runs on the fetch's thread: it
// is to hand the window's thread a message (PostMessage, a queued Qt call) and return. It is
// called once for each batch of news, not again until Take() has taken them, so that a fast
// transfer cannot flood the window's queue; the Take() that follows the last call has the
// outcome.
class DataFetch {
 public:
  DataFetch(std::filesystem::path data_folder, const UpdateSources& sources,
            const TransferSettings& transfer, std::function<void()> wake);
  // Cancels a fetch that is still running and waits for its thread.
  ~DataFetch();
  DataFetch(const DataFetch&) = delete;
  DataFetch& operator=(const DataFetch&) = delete;

  // Asks the fetch to stop, from any thread; it ends soon after as kCancelled, unless the
  // files had all been checked and were already being put in place.
  void Cancel();

  FetchNews Take();

  // Blocks until the fetch is over and gives its outcome.
  FetchOutcome Wait();

 private:
  void Run(const UpdateSources& sources, const TransferSettings& transfer);
  void Tell(const std::function<void(FetchNews&)>& change);

  std::filesystem::path data_folder_;
  std::function<void()> wake_;
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable over_;
  FetchNews news_;
  bool wake_pending_ = false;
  std::thread thread_;  // last, so that it starts once everything it uses is made
};

}  // namespace zorvik
