/*
 * Turns the command line into a help, version or check report or a run of lookups, and returns the
 * exit status. Main parses the options into flags and one ordered list of inputs, refuses
 * combinations that do not fit, chooses the data folder, opens the database and passes the inputs
 * on. The order counts: translations start before the first message can be printed, and the folder
 * is chosen before the version and check reports, which both need it. The entry point runs all
 * this inside RunGuarded, on Windows with its own UTF-8 arguments.
 */
#include <csignal>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "cli/windows_console.hpp"
#endif

#include "base/command_line.hpp"
#include "base/guarded_main.hpp"
#include "base/translation.hpp"
#include "cli/check_command.hpp"
#include "cli/data_hint.hpp"
#include "cli/lookup_command.hpp"
#include "cli/lookup_inputs.hpp"
#include "cli/query_text.hpp"
#include "data/data_folder_choice.hpp"
#include "data/file_access.hpp"
#include "lookup/address_database.hpp"

namespace {

// The --help text, which the manual page is made from as well (help2man reads it, in English).
constexpr const char* kHelp = zorvik::TrLater(
    "Usage: zorvik-lookup [OPTION]... [INPUT]...\n"
    "Tell which country each IPv4 or IPv6 address, AS number or range belongs to, offline,\n"
    "from the Regional Internet Registries' allocation statistics.\n"
    "\n"
    "Each INPUT is one input as it stands: an IPv4 address (8.8.8.8), an IPv6 address\n"
    "(2001:db8::1), an AS number (AS15169) or a range (a.b.c.d/len, a.b.c.d-e.f.g.h,\n"
    "x::/len, x::-y::). With no INPUT and no --file, and where INPUT is -, the inputs are\n"
    "read from standard input, one per line. For each input the answer is INPUT, CC and\n"
    "NAME, separated by tabs; each piece of a range adds its FIRST and LAST address.\n"
    "\n"
    "Options:\n"
    "      --data=FOLDER  read the data from FOLDER\n"
    "      --file=FILE    read inputs from FILE, one per line (may be given again)\n"
    "      --asn          read a bare number as an AS number (15169 as AS15169)\n"
    "      --lenient      read IPv4 text by the window's lenient rules (0x8.8.8.8, ...)\n"
    "      --explain      also print the registry, the block's first and last address,\n"
    "                     FILE:LINE, date and status\n"
    "      --json         print one JSON object per input (JSON Lines)\n"
    "      --check        check the data folder, and show each file's date\n"
    "      --help         display this help and exit\n"
    "      --version      output version information and the data's dates, and exit\n"
    "Long options may be shortened to any unambiguous prefix, and \"--\" ends them.\n"
    "\n"
    "The data folder is the first of: --data; $ZORVIK_DATA; $XDG_DATA_HOME/zorvik\n"
    "(~/.local/share/zorvik) when it holds the data; the folder \"data\" beside the program.\n"
    "\n"
    "Exit status:\n"
    " 0  every input was looked up\n"
    " 1  some input is not an address, an AS number or a range; --check found problems\n"
    " 2  a usage error, or the data cannot be read\n");

// The enumerators index both kOptions and the `given` flags in Main, so their order must match the
// table below.
enum Option { kData, kFile, kAsn, kLenient, kExplain, kJson, kCheck, kHelpOption, kVersion };
// The flag beside each name says whether the option takes a value: only data and file do.
constexpr zorvik::OptionSpec kOptions[] = {
    {"data", true},  {"file", true},   {"asn", false},  {"lenient", false}, {"explain", false},
    {"json", false}, {"check", false}, {"help", false}, {"version", false},
};

// The message is printed through %s and not as the format itself, so a percent sign in it comes
// out as it stands. The status is returned so that a caller can end with it at once.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "zorvik-lookup: %s\n", message.c_str());
  std::fputs(zorvik::Tr("Try 'zorvik-lookup --help' for more information.\n"), stderr);
  return zorvik::kUsageOrDataError;
}

int Main(int argc, const char* const* argv) {
  if (zorvik::EnvironmentAsksForTranslatedMessages()) {
    zorvik::StartTranslations(zorvik::ExecutableFolder() / "locale");
  }
  const auto items = zorvik::ParseCommandLine(argc, argv, kOptions);
  if (!items) {
    return UsageError(items.error().message);
  }
  std::string data_folder;
  std::vector<zorvik::LookupInput> inputs;
  bool given[std::size(kOptions)] = {};
  for (const zorvik::CommandLineItem& item : *items) {
    if (item.option == zorvik::CommandLineItem::kOperand) {
      // Operands and --file go into the same list, so answers follow the order of the command line
      // whatever the mix of sources.
      inputs.push_back({item.value == "-" ? zorvik::LookupInput::Kind::kStandardInput
                                          : zorvik::LookupInput::Kind::kArgument,
                        item.value});
      continue;
    }
    given[item.option] = true;
    if (item.option == kData) {
      // A repeated --data replaces the earlier folder, while each --file adds one more input.
      data_folder = item.value;
    } else if (item.option == kFile) {
      inputs.push_back({zorvik::LookupInput::Kind::kFile, item.value});
    }
  }
  // Help comes before the checks on combinations, so --json --explain --help prints the help and
  // returns 0. Text that ParseCommandLine refuses has already ended in a usage error.
  if (given[kHelpOption]) {
    std::fputs(zorvik::Tr(kHelp), stdout);
    return 0;
  }
  if (given[kJson] && given[kExplain]) {
    return UsageError(zorvik::Tr("--json and --explain cannot be given together"));
  }
  if (given[kCheck] &&
      (!inputs.empty() || given[kExplain] || given[kJson] || given[kAsn] || given[kLenient])) {
    return UsageError(zorvik::Tr("--check takes no inputs and no other option than --data"));
  }
  // An empty folder is also what remains when --data is absent, so the flag is needed to tell that
  // case from an empty value.
  if (given[kData] && data_folder.empty()) {
    return UsageError(zorvik::Tr("--data needs a folder"));
  }

#ifdef SIGPIPE
  // A closed output pipe shows up as a failed write, which ends the command quietly.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
  // Lines end in LF on every system, messages too, and CR LF input is read as such.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif

  // The option's text is UTF-8 (on Windows too, see main), which a u8string path takes as such.
  const zorvik::DataFolderChoice choice = zorvik::ChooseDataFolder(zorvik::SystemDataFolderPlaces(
      std::filesystem::path(std::u8string(data_folder.begin(), data_folder.end()))));
  // Answered before the database is opened, so data that fails to load does not turn this into a
  // status of 2.
  if (given[kVersion]) {
    std::printf("zorvik-lookup %s\n", ZORVIK_VERSION);
    zorvik::PrintDataDates(choice.folder, stdout);
    return 0;
  }
  if (given[kCheck]) {
    return zorvik::CheckDataFolder(choice, stdout, stderr);
  }
  // Plain answers for addresses and AS numbers given as arguments need only a few reads of the
  // index. Each argument is read as the answers read it.
  const zorvik::QueryTextOptions reading{.bare_numbers_are_as_numbers = given[kAsn]};
  std::vector<std::uint32_t> plain_ipv4;
  std::vector<zorvik::Ipv6Address> plain_ipv6;
  std::vector<std::uint32_t> plain_as_numbers;
  bool only_plain_queries =
      !inputs.empty() && !given[kExplain] && !given[kJson] && !given[kLenient];
  for (const zorvik::LookupInput& input : inputs) {
    if (!only_plain_queries || input.kind != zorvik::LookupInput::Kind::kArgument) {
      only_plain_queries = false;
      break;
    }
    const auto query = zorvik::ParseQuery(input.text, reading);
    // A failed parse leaves all three pointers null, as a range does, and so ends in the last
    // branch. Nothing is reported here; the text is read again by the ordinary lookup.
    const auto* ipv4 = query ? std::get_if<zorvik::Ipv4Query>(&query->value) : nullptr;
    const auto* ipv6 = query ? std::get_if<zorvik::Ipv6Query>(&query->value) : nullptr;
    const auto* number = query ? std::get_if<zorvik::AsNumberQuery>(&query->value) : nullptr;
    if (ipv4 != nullptr) {
      plain_ipv4.push_back(ipv4->address);
    } else if (ipv6 != nullptr) {
      plain_ipv6.push_back(ipv6->address);
    } else if (number != nullptr) {
      plain_as_numbers.push_back(number->number);
    } else {
      only_plain_queries = false;
    }
  }
  // The narrower call is given just the values gathered above, so the lookups that follow must not
  // ask this database for others.
  auto database = only_plain_queries
                      ? zorvik::OpenAddressDatabaseFor(choice.folder,
                                                       {plain_ipv4, plain_ipv6, plain_as_numbers})
                      : zorvik::OpenAddressDatabase(choice.folder);
  if (!database) {
    zorvik::ReportLoadFailure(choice, database.error(), stderr);
    return zorvik::kUsageOrDataError;
  }
  zorvik::LookupStreams streams;
  streams.format = given[kJson]      ? zorvik::OutputFormat::kJson
                   : given[kExplain] ? zorvik::OutputFormat::kExplain
                                     : zorvik::OutputFormat::kPlain;
  // Must agree with `reading` above. If a bare 15169 were an AS number there and something else
  // here, the database would have been opened for the wrong values.
  streams.reading.bare_numbers_are_as_numbers = given[kAsn];
  streams.reading.lenient_ipv4 = given[kLenient];
  if (inputs.empty()) {
    // Added this late because --check is refused when there are inputs; an entry made earlier
    // would trip that test on every plain --check.
    inputs.push_back({zorvik::LookupInput::Kind::kStandardInput, "-"});
  }
  return zorvik::LookUpInputs(*database, inputs, streams);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Both objects are declared outside the guarded call, so they outlive it, and the argument
  // pointers that Main receives stay valid while it runs.
  const zorvik::Utf8ConsoleOutput utf8_console;
  const zorvik::Utf8CommandLine utf8_arguments;
  // The arguments come from utf8_arguments instead, so the two parameters are unused on Windows.
  static_cast<void>(argc);
  static_cast<void>(argv);
  return zorvik::RunGuarded("zorvik-lookup",
                            [&] { return Main(utf8_arguments.argc(), utf8_arguments.argv()); });
#else
  return zorvik::RunGuarded("zorvik-lookup", [&] { return Main(argc, argv); });
#endif
}
