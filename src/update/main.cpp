/*
 * Runs the zorvik-update command. Main reads and checks the options, settles which folder to
 * update and where the files come from, then hands both to UpdateDataFolder and turns its result
 * into messages and an exit status. The option checks come before the folder choice, so a mistyped
 * command ends before anything is prepared or fetched. Results go to stdout, while failures, notes
 * and progress go to stderr. The function main only readies the arguments and, on Windows, the
 * console, then calls Main through RunGuarded.
 */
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

#include "base/command_line.hpp"
#include "base/guarded_main.hpp"
#include "base/translation.hpp"
#include "data/data_folder.hpp"
#include "data/data_folder_choice.hpp"
#include "data/file_access.hpp"
#include "data/load_error.hpp"
#include "update/data_update.hpp"
#include "update/interruption.hpp"
#include "update/progress_meter.hpp"
#include "update/update_folder.hpp"
#include "update/update_sources.hpp"

namespace {

// These statuses are promised to scripts by the help text, so the two must change together. The
// status after an interruption comes from InterruptedExitStatus instead.
constexpr int kUpdated = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// An option's text is UTF-8 (on Windows too, see Main), which a u8string path takes as such.
std::filesystem::path Utf8Path(const std::string& text) {
  // Copied char by char into a u8string, because a path built from a plain string would be read in
  // the system's code page on Windows.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Asks about stderr because the progress meter writes there; redirecting stdout alone leaves the
// meter on.
bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) != 0;
#endif
}

// "NAME: DATE (was DATE), N IPv4 blocks, ...", the dates from the files' version lines.
std::string Summary(const zorvik::UpdatedFile& file) {
  // The old date is added only when it is known and differs: with new date B and old date A the
  // text is "B (was A)", and with B in both places it is just "B".
  std::string dates = file.date.empty() ? zorvik::Tr("no date") : file.date;
  if (!file.replaced_date.empty() && file.replaced_date != file.date) {
    dates =
        zorvik::FormatText(zorvik::Tr("%s (was %s)"), dates.c_str(), file.replaced_date.c_str());
  }
  // WithThousands has already made text of the counts, so every placeholder is %s. The arguments
  // must keep the order of the format, which translations share.
  return zorvik::FormatText(zorvik::Tr("%s: %s, %s IPv4 blocks, %s bytes, %s, from %s"),
                            file.file_name.c_str(), dates.c_str(),
                            zorvik::WithThousands(file.check.ipv4_rows).c_str(),
                            zorvik::WithThousands(file.bytes).c_str(),
                            file.digest_checked ? zorvik::Tr("MD5 verified")
                                                : zorvik::Tr("no digest file, content checked"),
                            file.location.c_str());
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator goes before each item but the first, and the last one gets " and ". For three
    // items the loop adds "", ", " and " and "; for two it adds "" and " and ". An empty list
    // gives an empty text.
    text += i == 0 ? "" : i + 1 == items.size() ? zorvik::Tr(" and ") : zorvik::Tr(", ");
    text += items[i];
  }
  return text;
}

// What a failed update left in the data folder, in plain words.
void ReportFailure(const zorvik::UpdateFailure& failure, const std::string& folder) {
  std::fprintf(stderr, "zorvik-update: %s: %s\n", failure.location.c_str(), failure.reason.c_str());
  // An empty left_new means that no file kept its new contents, so the closing line can say
  // nothing was changed, even when some files had been replaced and were then restored.
  if (failure.left_new.empty()) {
    if (!failure.restored.empty()) {
      std::fprintf(
          stderr, zorvik::Tr("zorvik-update: %s had been replaced and got the old contents back\n"),
          Listed(failure.restored).c_str());
    }
    std::fprintf(stderr, zorvik::Tr("zorvik-update: nothing in %s was changed\n"), folder.c_str());
    return;
  }
  // This sentence is printed in up to three parts, and only the last one ends the line. The count
  // of files left new picks the singular or plural wording.
  std::fprintf(stderr,
               zorvik::TrPlural("zorvik-update: putting the old files back failed: in %s, %s now "
                                "holds the new statistics",
                                "zorvik-update: putting the old files back failed: in %s, %s now "
                                "hold the new statistics",
                                failure.left_new.size()),
               folder.c_str(), Listed(failure.left_new).c_str());
  if (!failure.restored.empty()) {
    std::fprintf(stderr, zorvik::Tr("; %s got the old contents back"),
                 Listed(failure.restored).c_str());
  }
  std::fputs(zorvik::Tr("; the other files were not replaced\n"), stderr);
}

// The --help text, which the manual page is made from as well (help2man reads it, in English).
constexpr const char* kHelp = zorvik::TrLater(
    "Usage: zorvik-update [OPTION]...\n"
    "Bring the five Regional Internet Registries' latest allocation statistics into the data\n"
    "folder. Each file is verified (its published MD5 digest and its content) before it is\n"
    "used; nothing in the folder changes unless all five verify, and none is older than the\n"
    "file it would replace.\n"
    "\n"
    "Options:\n"
    "      --data=FOLDER     update FOLDER\n"
    "      --from=FOLDER     take the five files from FOLDER, under the registries' names or\n"
    "                        the data folder's (for machines without internet access)\n"
    "      --mirror=URL      take all ten files (statistics and MD5 files) from this base URL\n"
    "      --timeout=SECONDS the most seconds each file's transfer may take, retries\n"
    "                        included (default: 600)\n"
    "      --allow-older     put in files older than those in the folder\n"
    "      --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "Long options may be shortened to any unambiguous prefix.\n"
    "\n"
    "The data folder is the first of: --data; $ZORVIK_DATA; $XDG_DATA_HOME/zorvik\n"
    "(~/.local/share/zorvik) when it holds the data; the folder \"data\" beside the program.\n"
    "A user who cannot write that last one, the shared folder of an installed package, gets\n"
    "the statistics in the user's own folder instead; sudo zorvik-update updates the shared\n"
    "one.\n"
    "\n"
    "Exit status:\n"
    " 0    the data folder holds the new statistics\n"
    " 1    the update failed, and nothing in the folder changed\n"
    " 2    a usage error\n"
    " 130  interrupted (143 on SIGTERM), after cleaning up\n");

// The values index kOptions as well as the arrays given and values in Main, so the order here must
// match the order of the table below.
enum Option { kData, kFrom, kMirror, kTimeout, kAllowOlder, kHelpOption, kVersion };
// The flag says whether the option takes a value.
constexpr zorvik::OptionSpec kOptions[] = {
    {"data", true},         {"from", true},  {"mirror", true},   {"timeout", true},
    {"allow-older", false}, {"help", false}, {"version", false},
};

// Returns the exit status so that a caller can report and leave in one statement.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "zorvik-update: %s\n", message.c_str());
  std::fputs(zorvik::Tr("Try 'zorvik-update --help' for more information.\n"), stderr);
  return kUsageError;
}

// The error_code overload does not throw; a path that cannot be examined counts as no folder, just
// like a missing one.
bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// Goes from cheap checks to lasting effects: options, folders, sources, then the update itself.
// Each early return gives the exit status for that stage.
int Main(int argc, const char* const* argv) {
  // Comes first so that even a command line error can be shown in the user's language.
  zorvik::StartTranslations(zorvik::ExecutableFolder() / "locale");
  const auto items = zorvik::ParseCommandLine(argc, argv, kOptions);
  if (!items) {
    return UsageError(items.error().message);
  }
  // One slot for each option. When an option is repeated, the later value replaces the earlier
  // one.
  std::string values[std::size(kOptions)];
  bool given[std::size(kOptions)] = {};
  for (const zorvik::CommandLineItem& item : *items) {
    if (item.option == zorvik::CommandLineItem::kOperand) {
      return UsageError(zorvik::FormatText(zorvik::Tr("extra operand '%s'"), item.value.c_str()));
    }
    // Kept apart from the value, so that an option given with an empty value can be told from one
    // not given at all.
    given[item.option] = true;
    values[item.option] = item.value;
  }
  // Answered before the values are checked, so --help works beside an empty --data, but not beside
  // an unknown option or an operand, which have already ended the run.
  if (given[kHelpOption]) {
    std::fputs(zorvik::Tr(kHelp), stdout);
    return kUpdated;
  }
  if (given[kVersion]) {
    std::printf("zorvik-update %s\n", ZORVIK_VERSION);
    return kUpdated;
  }
  for (const int option : {kData, kFrom, kMirror, kTimeout}) {
    if (given[option] && values[option].empty()) {
      return UsageError(zorvik::FormatText(zorvik::Tr("--%s needs a value"),
                                           std::string(kOptions[option].name).c_str()));
    }
  }
  if (given[kFrom] && given[kMirror]) {
    return UsageError(zorvik::Tr("--from and --mirror cannot be given together"));
  }
  int timeout = 600;
  if (given[kTimeout]) {
    const std::string& text = values[kTimeout];
    // The length test must come before stoi: at most five digits, so 99999 at most, always fit an
    // int. The digit test rules out signs and spaces, and an empty text was refused above. So
    // "00600" gives 600, while "0" and "86401" are refused.
    if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) < 1 || std::stoi(text) > 86400) {
      return UsageError(zorvik::FormatText(
          zorvik::Tr("--timeout takes a number of seconds from 1 to 86400, not '%s'"),
          text.c_str()));
    }
    timeout = std::stoi(text);
  }
  // Checked here so that a wrong folder name counts as a usage error, with status 2, rather than
  // as a failed update.
  if (given[kFrom] && !IsFolder(Utf8Path(values[kFrom]))) {
    return UsageError(zorvik::FormatText(zorvik::Tr("--from: the folder %s does not exist"),
                                         values[kFrom].c_str()));
  }

  // An empty path stands for no --data.
  const zorvik::DataFolderPlaces places =
      zorvik::SystemDataFolderPlaces(given[kData] ? Utf8Path(values[kData]) : "");
  const zorvik::DataFolderChoice choice = zorvik::ChooseDataFolder(places);
  std::filesystem::path folder = choice.folder;
  if (!IsFolder(folder)) {
    std::fprintf(stderr, zorvik::Tr("zorvik-update: the data folder %s does not exist\n"),
                 zorvik::PathText(folder).c_str());
    return kUsageError;
  }
  // The user's own folder is offered as a substitute only when the data folder was found beside
  // the program. For a folder chosen in another way, such as by --data, an empty path is passed
  // instead.
  const zorvik::UpdateFolder target = zorvik::ChooseUpdateFolder(
      folder, choice.source == zorvik::DataFolderSource::kBesideProgram ? places.user_folder : "");
  if (target.kind == zorvik::UpdateFolder::Kind::kUsersInstead) {
    if (!zorvik::PrepareUsersFolder(target.folder, folder)) {
      std::fprintf(stderr, zorvik::Tr("zorvik-update: cannot write %s, nor make %s\n"),
                   zorvik::PathText(folder).c_str(), zorvik::PathText(target.folder).c_str());
      return kFailed;
    }
    std::fprintf(stderr,
                 zorvik::Tr("zorvik-update: you cannot write the shared data folder %s; updating "
                            "your own, %s, instead (sudo zorvik-update updates the shared one)\n"),
                 zorvik::PathText(folder).c_str(), zorvik::PathText(target.folder).c_str());
    // From here on the update and its messages concern the user's folder; the shared one is named
    // only in the notice above.
    folder = target.folder;
  }

  // Exactly one of the three sources is used; --from together with --mirror was refused above.
  zorvik::UpdateSources sources;
  if (given[kFrom]) {
    auto found = zorvik::FolderSources(Utf8Path(values[kFrom]));
    if (!found) {
      std::fprintf(stderr, "zorvik-update: %s\n", found.error().reason.c_str());
      return kFailed;
    }
    sources = *found;
  } else if (given[kMirror]) {
    sources = zorvik::MirrorSources(values[kMirror]);
  } else {
    sources = zorvik::RegistrySources();
  }
  zorvik::TransferSettings transfer;
  transfer.transfer_timeout = std::chrono::seconds(timeout);

  // Installed just before the update, so until this point Ctrl+C still ends the program at once.
  zorvik::CatchInterruptions();
  zorvik::ProgressMeter meter(StderrIsTerminal() ? stderr : nullptr);
  zorvik::UpdateHooks hooks;
  // The hook holds the meter by reference, so the meter must outlive the update call.
  hooks.progress = [&meter](std::string_view file, std::uint64_t received, std::uint64_t total) {
    meter.Show(file, received, total);
  };
  // Lets the update ask whether to stop; the signal handler itself only sets a flag.
  hooks.cancelled = [] { return zorvik::Interrupted(); };
  hooks.allow_older = given[kAllowOlder];
  const auto result = zorvik::UpdateDataFolder(folder, sources, transfer, hooks);
  meter.Finish();
  if (!result) {
    ReportFailure(result.error(), zorvik::PathText(folder));
    // Looked at only after a failure: an interruption that comes too late to stop the update
    // leaves the status at 0, since the files are in place.
    if (zorvik::Interrupted()) {
      return zorvik::InterruptedExitStatus();
    }
    // The hint about --from is kept for the case where no server was reached, as it would not help
    // with, say, a file that failed its checks.
    if (result.error().unreachable) {
      std::fprintf(stderr,
                   zorvik::Tr("zorvik-update: on a machine without internet access, download "
                              "the five delegated-*-latest files elsewhere, put them in one folder "
                              "and run zorvik-update --from FOLDER\n"));
    }
    return kFailed;
  }
  for (const auto& file : *result) {
    std::printf("%s\n", Summary(file).c_str());
  }
  std::printf(
      zorvik::TrPlural("Updated %zu file in %s\n", "Updated %zu files in %s\n", result->size()),
      result->size(), zorvik::PathText(folder).c_str());
  // A missing country file earns a note only; the update has succeeded and the status stays 0. The
  // error_code overload keeps a failed check from throwing.
  std::error_code status_error;
  if (!std::filesystem::exists(folder / zorvik::kCountryFileName, status_error)) {
    std::fprintf(
        stderr, zorvik::Tr("zorvik-update: note: %s has no %s, which looking up addresses needs\n"),
        zorvik::PathText(folder).c_str(), std::string(zorvik::kCountryFileName).c_str());
  }
  return kUpdated;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The arguments as UTF-8 from the wide command line, and UTF-8 shown as such; lines end in
  // LF, as on other systems.
  const zorvik::Utf8ConsoleOutput utf8_console;
  // Declared outside the lambda so that the argument texts live until Main returns.
  const zorvik::Utf8CommandLine utf8_arguments;
  static_cast<void>(argc);
  static_cast<void>(argv);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return zorvik::RunGuarded("zorvik-update",
                            [&] { return Main(utf8_arguments.argc(), utf8_arguments.argv()); });
#else
  return zorvik::RunGuarded("zorvik-update", [&] { return Main(argc, argv); });
#endif
}
