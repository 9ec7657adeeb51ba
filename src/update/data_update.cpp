#include "update/data_update.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "data/data_folder.hpp"
#include "update/digest_file.hpp"
#include "update/staged_file.hpp"
#include "update/verify.hpp"

namespace zorvik {
namespace {

Expected<std::string, Failure> ReadLocalFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return Unexpected(Failure{"cannot be opened"});
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    return Unexpected(Failure{"cannot be read"});
  }
  return bytes;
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
  Expected<std::string, Failure> Get(const RegistrySource& source, const std::string& location,
                                     std::string_view shown) {
    if (source.local) {
      return ReadLocalFile(location);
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
                                               const RegistrySource& source, Fetcher& fetcher) {
  std::optional<std::string> digest;
  if (!source.digest_location.empty()) {
    auto text = fetcher.Get(source, source.digest_location, {});
    if (!text) {
      return Unexpected(UpdateFailure{source.digest_location, text.error().reason});
    }
    auto hex = DigestFor(*text, BaseName(source.location));
    if (!hex) {
      return Unexpected(UpdateFailure{source.digest_location, hex.error().reason});
    }
    digest = *std::move(hex);
  }
  auto bytes = fetcher.Get(source, source.location, BaseName(source.location));
  if (!bytes) {
    return Unexpected(UpdateFailure{source.location, bytes.error().reason});
  }
  if (digest) {
    if (auto mismatch = CheckDigest(*bytes, *digest)) {
      return Unexpected(UpdateFailure{source.location, *mismatch});
    }
  }
  const std::string_view file_name = kRegistryFiles[source.registry].file_name;
  auto staged = StagedFile::Write(data_folder / file_name, *bytes);
  if (!staged) {
    return Unexpected(
        UpdateFailure{source.location, "cannot be written to the data folder: " + staged.error()});
  }
  auto check = CheckContent(staged->staged_path(), source.registry);
  if (!check) {
    return Unexpected(UpdateFailure{source.location, check.error()});
  }
  UpdatedFile report{std::string(file_name), source.location, bytes->size(), digest.has_value(),
                     *check};
  return Staged{std::move(staged).value(), std::move(report)};
}

}  // namespace

Expected<std::vector<UpdatedFile>, UpdateFailure> UpdateDataFolder(
    const std::filesystem::path& data_folder, const UpdateSources& sources,
    const TransferSettings& transfer, const UpdateHooks& hooks) {
  Fetcher fetcher(transfer, hooks);
  std::vector<Staged> staged;
  for (const RegistrySource& source : sources) {
    if (hooks.cancelled && hooks.cancelled()) {
      return Unexpected(UpdateFailure{source.location, "interrupted"});
    }
    auto file = FetchAndVerify(data_folder, source, fetcher);
    if (!file) {
      return Unexpected(file.error());  // the files staged so far are removed on the way out
    }
    staged.push_back(std::move(file).value());
  }
  // Everything verified: from here on the update runs to its end, even when interrupted.
  std::vector<UpdatedFile> updated;
  for (Staged& file : staged) {
    if (auto error = file.file.Commit()) {
      return Unexpected(
          UpdateFailure{file.report.location, "cannot replace the old file: " + *error});
    }
    updated.push_back(std::move(file.report));
  }
  // Best effort: the files are in place, and some file systems cannot flush a folder.
  (void)SyncFolder(data_folder);
  return updated;
}

}  // namespace zorvik
