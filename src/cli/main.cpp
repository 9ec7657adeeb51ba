#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "cli/windows_console.hpp"
#endif

#include "base/guarded_main.hpp"
#include "cli/check_command.hpp"
#include "cli/lookup_command.hpp"
#include "data/file_access.hpp"
#include "lookup/address_database.hpp"

namespace {

int Main(int argc, char** argv) {
  CLI::App app{
      "Tells which country each IPv4 or IPv6 address, AS number (AS15169) or range "
      "(a.b.c.d/len, a.b.c.d-e.f.g.h, x::/len) belongs to, from the registries' allocation "
      "statistics.\nWith no ADDRESS, reads one per line from standard input.\n"
      "Prints INPUT<TAB>CC<TAB>NAME for each, and for each piece of a range also its FIRST and "
      "LAST address.",
      "zorvik-lookup"};
  std::string data_folder;
  std::vector<std::string> addresses;
  bool explain = false;
  bool json = false;
  bool check = false;
  bool asn = false;
  app.add_option("--data", data_folder, "the data folder (default: data beside the executable)");
  auto* explain_flag = app.add_flag(
      "--explain", explain,
      "also print the registry, the block's first and last address, FILE:LINE, date and status");
  auto* json_flag = app.add_flag("--json", json, "print one JSON object per input (JSON Lines)");
  explain_flag->excludes(json_flag);
  auto* check_flag =
      app.add_flag("--check", check, "check the data folder and report on each file");
  auto* asn_flag =
      app.add_flag("--asn", asn, "read a bare number as an AS number (15169 as AS15169)");
  auto* address_option =
      app.add_option("ADDRESS", addresses, "addresses, AS numbers or ranges of addresses");
  check_flag->excludes(address_option)
      ->excludes(explain_flag)
      ->excludes(json_flag)
      ->excludes(asn_flag);
  app.set_version_flag("--version", std::string("zorvik-lookup ") + ZORVIK_VERSION);
#ifdef _WIN32
  const zorvik::Utf8ConsoleOutput utf8_console;
  const zorvik::Utf8CommandLine utf8_arguments;
  static_cast<void>(argc);
  static_cast<void>(argv);
#endif
  try {
#ifdef _WIN32
    app.parse(utf8_arguments.argc(), utf8_arguments.argv());
#else
    app.parse(argc, argv);
#endif
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : zorvik::kUsageOrDataError;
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

  // The option's text is UTF-8 (on Windows too, see above), which a u8string path takes as such.
  const std::filesystem::path folder =
      data_folder.empty()
          ? zorvik::ExecutableFolder() / "data"
          : std::filesystem::path(std::u8string(data_folder.begin(), data_folder.end()));
  if (check) {
    return zorvik::CheckDataFolder(folder, stdout, stderr);
  }
  auto database = zorvik::OpenAddressDatabase(folder);
  if (!database) {
    std::fprintf(stderr, "zorvik-lookup: cannot load the data: %s\n",
                 zorvik::Describe(database.error()).c_str());
    return zorvik::kUsageOrDataError;
  }
  zorvik::LookupStreams streams;
  streams.format = json      ? zorvik::OutputFormat::kJson
                   : explain ? zorvik::OutputFormat::kExplain
                             : zorvik::OutputFormat::kPlain;
  streams.reading.bare_numbers_are_as_numbers = asn;
  if (!addresses.empty()) {
    return zorvik::LookUpArguments(*database, addresses, streams);
  }
  return zorvik::LookUpStream(*database, stdin, streams);
}

}  // namespace

int main(int argc, char** argv) {
  return zorvik::RunGuarded("zorvik-lookup", [&] { return Main(argc, argv); });
}
