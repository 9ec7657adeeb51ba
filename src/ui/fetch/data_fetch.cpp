/*
 * Runs a data folder update on a worker thread and hands its news to other threads through one
 * record guarded by a mutex. The constructor starts Run, whose progress hook and final outcome
 * both go through Tell, which changes the record and wakes the receiver. Take copies the record,
 * and Wait blocks until the outcome is in it.
 */
#include "ui/fetch/data_fetch.hpp"

#include <exception>
#include <utility>

#include "update/data_update.hpp"

namespace zorvik {

DataFetch::DataFetch(std::filesystem::path data_folder, const UpdateSources& sources,
                     const TransferSettings& transfer, std::function<void()> wake)
    : data_folder_(std::move(data_folder)),
      wake_(std::move(wake)),
      thread_([this, sources, transfer] { Run(sources, transfer); }) {}

// The thread uses the members, so it must be joined before they are destroyed. Cancelling first
// keeps the join from waiting for a whole transfer.
DataFetch::~DataFetch() {
  Cancel();
  thread_.join();
}

void DataFetch::Cancel() { cancelled_ = true; }

FetchNews DataFetch::Take() {
  const std::lock_guard lock(mutex_);
  // Cleared under the lock that guards the copy, so news told after this copy causes a new wake.
  wake_pending_ = false;
  return news_;
}

FetchOutcome DataFetch::Wait() {
  std::unique_lock lock(mutex_);
  over_.wait(lock, [this] { return news_.outcome.has_value(); });
  return *news_.outcome;
}

void DataFetch::Tell(const std::function<void(FetchNews&)>& change) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    change(news_);
    wake = !wake_pending_;
    wake_pending_ = true;
  }
  // Called after the lock is released, so that a `wake` which calls Take() itself does not
  // deadlock on mutex_.
  if (wake && wake_) {
    wake_();
  }
}

void DataFetch::Run(const UpdateSources& sources, const TransferSettings& transfer) {
  UpdateHooks hooks;
  hooks.progress = [this](std::string_view file, std::uint64_t received, std::uint64_t total) {
    Tell([&](FetchNews& news) {
      // A change of name is what advances the count; the name starts empty, so the first file gets
      // number 1.
      if (news.progress.file != file) {
        news.progress.file = std::string(file);
        ++news.progress.file_number;
      }
      news.progress.received = received;
      news.progress.total = total;
    });
  };
  hooks.cancelled = [this] { return cancelled_.load(); };

  // This starts as kFetched and keeps that value when the update succeeds, even if Cancel() came
  // too late to stop it.
  FetchOutcome outcome;
  try {
    const auto updated = UpdateDataFolder(data_folder_, sources, transfer, hooks);
    if (!updated) {
      outcome = FailedFetch(updated.error(), cancelled_, data_folder_);
    }
  } catch (const std::exception& error) {
    // Out of memory or threads: the update has left the folder as it was.
    outcome = FailedFetch(UpdateFailure{.reason = error.what()}, cancelled_, data_folder_);
  }
  Tell([&](FetchNews& news) { news.outcome = std::move(outcome); });
  over_.notify_all();
}

}  // namespace zorvik
