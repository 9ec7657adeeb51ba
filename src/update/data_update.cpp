#include "update/data_update.hpp"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "data/data_folder.hpp"
#include "data/file_access.hpp"
#include "data/registry_date.hpp"
#include "lookup/kept_index_file.hpp"
#include "update/descriptor.hpp"
#include "update/digest_file.hpp"
#include "update/folder_lock.hpp"
#include "update/staged_file.hpp"
#include "update/verify.hpp"

namespace zorvik {
namespace {

// A local file's bytes, read as every data file is: a regular file only, since a FIFO would
// block for ever and a device such as /dev/zero never end.
Expected<std::string, UpdateFailure> ReadLocalFile(const std::filesystem::path& path,
                                                   std::uint64_t max_bytes) {
  auto bytes = ReadDataFile(path, max_bytes);
  if (!bytes) {
    return Unexpected(UpdateFailure{.reason = bytes.error().reason});
  }
  return std::move(bytes).value();
}

// A step's failure, at the `location` that the step did not know, its reason after `context`.
UpdateFailure At(std::string location, UpdateFailure failure, std::string_view context = {}) {
  failure.location = std::move(location);
  failure.reason.insert(0, context);
  return failure;
}

// The last part of a URL or path: the name the digest file is likely to use.
std::string_view BaseName(std::string_view location) {
  const std::size_t slash = location.find_last_of("/\\");
  return slash == std::string_view::npos ? location : location.substr(slash + 1);
}

class Fetcher {
 public:
  Fetcher(const TransferSettings& transfer, const UpdateHooks& hooks)
      : transfer_(transfer), hooks_(hooks) {}

  // `shown` names the file in progress reports; empty for none.
  Expected<std::string, UpdateFailure> Get(const RegistrySource& source,
                                           const std::string& location, std::string_view shown) {
    if (source.local) {
      // The location is UTF-8, as PathText made it.
      return ReadLocalFile(std::u8string(location.begin(), location.end()), transfer_.max_bytes);
    }
    if (!downloader_) {
      downloader_.emplace(transfer_);
    }
    TransferHooks hooks;
    hooks.cancelled = hooks_.cancelled;
    if (hooks_.progress && !shown.empty()) {
      hooks.progress = [this, shown](std::uint64_t received, std::uint64_t total) {
        hooks_.progress(shown, received, total);
      };
    }
    return downloader_->Fetch(location, hooks);
  }

 private:
  const TransferSettings& transfer_;
  const UpdateHooks& hooks_;
  std::optional<Downloader> downloader_;
};

struct Staged {
  StagedFile file;
  UpdatedFile report;
};

Expected<Staged, UpdateFailure> FetchAndVerify(const std::filesystem::path& data_folder,
                                               const RegistrySource& source, Fetcher& fetcher,
                                               bool allow_older) {
  std::optional<std::string> digest;
  if (!source.digest_location.empty()) {
    auto text = fetcher.Get(source, source.digest_location, {});
    if (!text) {
      return Unexpected(At(source.digest_location, text.error()));
    }
    auto hex = DigestFor(*text, BaseName(source.location));
    if (!hex) {
      return Unexpected(At(source.digest_location, hex.error()));
    }
    digest = *std::move(hex);
  }
  auto bytes = fetcher.Get(source, source.location, BaseName(source.location));
  if (!bytes) {
    return Unexpected(At(source.location, bytes.error()));
  }
  if (digest) {
    if (auto mismatch = CheckDigest(*bytes, *digest)) {
      return Unexpected(At(source.location, *mismatch));
    }
  }
  const std::string_view file_name = kRegistryFiles[source.registry].file_name;
  auto staged = StagedFile::Write(data_folder / file_name, *bytes);
  if (!staged) {
    return Unexpected(
        At(source.location, staged.error(), "cannot be written to the data folder: "));
  }
  auto check = CheckContent(staged->staged_path(), source.registry);
  if (!check) {
    return Unexpected(At(source.location, check.error()));
  }
  UpdatedFile report{std::string(file_name),
                     source.location,
                     bytes->size(),
                     digest.has_value(),
                     *check,
                     RegistryDate(*bytes),
                     RegistryFileDate(data_folder / file_name)};
  // The dates are YYYY-MM-DD, so that text order is their order.
  if (!allow_older && !report.date.empty() && report.date < report.replaced_date) {
    return Unexpected(UpdateFailure{
        .location = source.location,
        .reason = "its statistics are of " + report.date + ", older than the " +
                  report.replaced_date + " ones in the data folder (--allow-older puts them in)"});
  }
  return Staged{std::move(staged).value(), std::move(report)};
}

// Puts back the first `count` files, already committed, latest first, and says in `failure`
// which got their old contents back and which could not.
void RollBack(std::vector<Staged>& staged, std::size_t count, UpdateFailure& failure) {
  for (std::size_t i = count; i-- > 0;) {
    if (auto error = staged[i].file.Restore()) {
      failure.left_new.push_back(staged[i].report.file_name + " (" + error->reason + ")");
    } else {
      failure.restored.push_back(staged[i].report.file_name);
    }
  }
}

}  // namespace

Expected<std::vector<UpdatedFile>, UpdateFailure> UpdateDataFolder(
    const std::filesystem::path& data_folder, const UpdateSources& sources,
    const TransferSettings& transfer, const UpdateHooks& hooks) {
  auto lock = FolderLock::Take(data_folder);
  if (!lock) {
    return Unexpected(At(PathText(data_folder), lock.error()));
  }
  for (const RegistryFile& file : kRegistryFiles) {
    RemoveLeftovers(data_folder, file.file_name);
  }
  Fetcher fetcher(transfer, hooks);
  std::vector<Staged> staged;
  for (const RegistrySource& source : sources) {
    if (hooks.cancelled && hooks.cancelled()) {
      return Unexpected(UpdateFailure{.location = source.location, .reason = "interrupted"});
    }
    auto file = FetchAndVerify(data_folder, source, fetcher, hooks.allow_older);
    if (!file) {
      return Unexpected(file.error());  // the files staged so far are removed on the way out
    }
    staged.push_back(std::move(file).value());
  }
  // Everything verified: from here on the update runs to its end, even when interrupted.
  for (std::size_t i = 0; i < staged.size(); ++i) {
    if (auto error = staged[i].file.Commit()) {
      UpdateFailure failure =
          At(staged[i].report.location, *std::move(error), "cannot replace the old file: ");
      RollBack(staged, i, failure);
      (void)SyncFolder(data_folder);
      return Unexpected(std::move(failure));
    }
  }
  // Best effort: the files are in place, and some file systems cannot flush a folder.
  (void)SyncFolder(data_folder);
  std::vector<UpdatedFile> updated;
  for (Staged& file : staged) {
    file.file.DropBackup();
    updated.push_back(std::move(file.report));
  }
  // The next start then reads the index instead of the text files; a start finds out for
  // itself when this could not be done.
  (void)WriteIndexFor(data_folder);
  return updated;
}

}  // namespace zorvik
