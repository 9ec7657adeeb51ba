#include "cli/data_hint.hpp"

#include <system_error>

#include "base/translation.hpp"
#include "data/data_folder.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace zorvik {
namespace {

// Whether this user may write the folder, or make it where it does not exist yet. Only a
// guess for the message: the update itself finds out for sure.
bool MayWrite(const std::filesystem::path& folder) {
#ifdef _WIN32
  static_cast<void>(folder);
  return true;  // the installer's and the ZIP's folders are the user's own
#else
  std::error_code error;
  std::filesystem::path existing = folder;
  while (!existing.empty() && !std::filesystem::exists(existing, error)) {
    existing = existing.parent_path();
  }
  return !existing.empty() && access(existing.c_str(), W_OK) == 0;
#endif
}

std::string Quoted(const std::filesystem::path& path) {
  std::string quoted(1, '\'');
  quoted += PathText(path);
  quoted += '\'';
  return quoted;
}

}  // namespace

std::string NoDataHint(const DataFolderChoice& choice, const LoadError& error) {
  // Only a registry file missing from a folder that is there: what zorvik-update fetches.
  std::error_code status_error;
  if (error.kind != LoadFailureKind::kNotFound || error.path.filename() == kCountryFileName ||
      !std::filesystem::is_directory(error.path.parent_path(), status_error)) {
    return {};
  }
  const char* fetch = Tr("to fetch the registries' statistics, run: %s");
  switch (choice.source) {
    case DataFolderSource::kOption:
      return FormatText(fetch, ("zorvik-update --data " + Quoted(choice.folder)).c_str());
    case DataFolderSource::kEnvironment:
    case DataFolderSource::kUserFolder:
      return FormatText(fetch, "zorvik-update");
    case DataFolderSource::kBesideProgram:
      break;
  }
  if (MayWrite(choice.folder)) {
    return FormatText(fetch, "zorvik-update");
  }
  return FormatText(fetch,
                    Tr("sudo zorvik-update (for every user), or zorvik-update (for you alone)"));
}

void ReportLoadFailure(const DataFolderChoice& choice, const LoadError& error, std::FILE* err) {
  std::fprintf(err, Tr("zorvik-lookup: cannot load the data: %s\n"), Describe(error).c_str());
  const std::string hint = NoDataHint(choice, error);
  if (!hint.empty()) {
    std::fprintf(err, "zorvik-lookup: %s\n", hint.c_str());
  }
}

}  // namespace zorvik
