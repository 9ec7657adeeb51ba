#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "cli/windows_console.hpp"
#else
#include <unistd.h>
#endif

#include "base/guarded_main.hpp"
#include "data/data_folder.hpp"
#include "data/file_access.hpp"
#include "data/load_error.hpp"
#include "update/data_update.hpp"
#include "update/interruption.hpp"
#include "update/progress_meter.hpp"
#include "update/update_sources.hpp"

namespace {

constexpr int kUpdated = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// An option's text is UTF-8 (on Windows too, see Main), which a u8string path takes as such.
std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) != 0;
#endif
}

std::string Summary(const zorvik::UpdatedFile& file) {
  return file.file_name + ": " + zorvik::WithThousands(file.check.ipv4_rows) + " IPv4 blocks, " +
         zorvik::WithThousands(file.bytes) + " bytes, " +
         (file.digest_checked ? "MD5 verified" : "no digest file, content checked") + ", from " +
         file.location;
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += i == 0 ? "" : i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// What a failed update left in the data folder, in plain words.
void ReportFailure(const zorvik::UpdateFailure& failure, const std::string& folder) {
  std::fprintf(stderr, "zorvik-update: %s: %s\n", failure.location.c_str(), failure.reason.c_str());
  if (failure.left_new.empty()) {
    if (!failure.restored.empty()) {
      std::fprintf(stderr, "zorvik-update: %s had been replaced and got the old contents back\n",
                   Listed(failure.restored).c_str());
    }
    std::fprintf(stderr, "zorvik-update: nothing in %s was changed\n", folder.c_str());
    return;
  }
  std::fprintf(stderr,
               "zorvik-update: putting the old files back failed: in %s, %s now hold%s the new "
               "statistics",
               folder.c_str(), Listed(failure.left_new).c_str(),
               failure.left_new.size() == 1 ? "s" : "");
  if (!failure.restored.empty()) {
    std::fprintf(stderr, "; %s got the old contents back", Listed(failure.restored).c_str());
  }
  std::fprintf(stderr, "; the other files were not replaced\n");
}

CLI::Validator NotEmpty() {
  return CLI::Validator(
      [](const std::string& value) { return value.empty() ? std::string("is empty") : ""; }, "",
      "NOT EMPTY");
}

// CLI11's ExistingDirectory, for a UTF-8 name on Windows as well.
CLI::Validator ExistingFolder() {
  return CLI::Validator(
      [](const std::string& value) {
        std::error_code error;
        const auto type = std::filesystem::status(Utf8Path(value), error).type();
        if (type == std::filesystem::file_type::directory) {
          return std::string();
        }
        return (type == std::filesystem::file_type::not_found || error
                    ? "Directory does not exist: "
                    : "Directory is actually a file: ") +
               value;
      },
      "DIR");
}

int Main(int argc, char** argv) {
  CLI::App app{
      "Brings the five registries' latest allocation statistics into the data folder.\n"
      "Each file is verified (its published MD5 digest and its content) before it is used; "
      "nothing in the folder changes unless all five verify.",
      "zorvik-update"};
  std::string data_folder;
  std::string mirror;
  std::string from;
  int timeout = 600;
  app.add_option("--data", data_folder, "the data folder (default: data beside the executable)")
      ->check(NotEmpty())
      ->check(ExistingFolder());
  auto* mirror_option =
      app.add_option("--mirror", mirror,
                     "take all ten files (statistics and MD5 files) from this base URL")
          ->check(NotEmpty());
  app.add_option("--from", from,
                 "take the five files from this folder, under the registries' names or the "
                 "data folder's (for machines without internet access)")
      ->check(NotEmpty())
      ->check(ExistingFolder())
      ->excludes(mirror_option);
  app.add_option("--timeout", timeout,
                 "the most seconds each file's transfer may take, retries included (default: "
                 "600)")
      ->check(CLI::Range(1, 86400));
  app.set_version_flag("--version", std::string("zorvik-update ") + ZORVIK_VERSION);
#ifdef _WIN32
  // The arguments as UTF-8 from the wide command line, and UTF-8 shown as such; lines end in
  // LF, as on other systems.
  const zorvik::Utf8ConsoleOutput utf8_console;
  const zorvik::Utf8CommandLine utf8_arguments;
  static_cast<void>(argc);
  static_cast<void>(argv);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  try {
#ifdef _WIN32
    app.parse(utf8_arguments.argc(), utf8_arguments.argv());
#else
    app.parse(argc, argv);
#endif
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? kUpdated : kUsageError;
  }

  const std::filesystem::path folder =
      data_folder.empty() ? zorvik::ExecutableFolder() / "data" : Utf8Path(data_folder);
  std::error_code status_error;
  if (!std::filesystem::is_directory(folder, status_error)) {
    std::fprintf(stderr, "zorvik-update: the data folder %s does not exist\n",
                 zorvik::PathText(folder).c_str());
    return kUsageError;
  }

  zorvik::UpdateSources sources;
  if (!from.empty()) {
    auto found = zorvik::FolderSources(Utf8Path(from));
    if (!found) {
      std::fprintf(stderr, "zorvik-update: %s\n", found.error().reason.c_str());
      return kFailed;
    }
    sources = *found;
  } else if (!mirror.empty()) {
    sources = zorvik::MirrorSources(mirror);
  } else {
    sources = zorvik::RegistrySources();
  }
  zorvik::TransferSettings transfer;
  transfer.transfer_timeout = std::chrono::seconds(timeout);

  zorvik::CatchInterruptions();
  zorvik::ProgressMeter meter(StderrIsTerminal() ? stderr : nullptr);
  zorvik::UpdateHooks hooks;
  hooks.progress = [&meter](std::string_view file, std::uint64_t received, std::uint64_t total) {
    meter.Show(file, received, total);
  };
  hooks.cancelled = [] { return zorvik::Interrupted(); };
  const auto result = zorvik::UpdateDataFolder(folder, sources, transfer, hooks);
  meter.Finish();
  if (!result) {
    ReportFailure(result.error(), zorvik::PathText(folder));
    if (result.error().unreachable && !zorvik::Interrupted()) {
      std::fprintf(stderr,
                   "zorvik-update: on a machine without internet access, download the five "
                   "delegated-*-latest files elsewhere, put them in one folder and run "
                   "zorvik-update --from FOLDER\n");
    }
    return kFailed;
  }
  for (const auto& file : *result) {
    std::printf("%s\n", Summary(file).c_str());
  }
  std::printf("Updated %zu files in %s\n", result->size(), zorvik::PathText(folder).c_str());
  if (!std::filesystem::exists(folder / zorvik::kCountryFileName, status_error)) {
    std::fprintf(stderr, "zorvik-update: note: %s has no %s, which looking up addresses needs\n",
                 zorvik::PathText(folder).c_str(), std::string(zorvik::kCountryFileName).c_str());
  }
  return kUpdated;
}

}  // namespace

int main(int argc, char** argv) {
  return zorvik::RunGuarded("zorvik-update", [&] { return Main(argc, argv); });
}
