#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/lookup_command.hpp"
#include "data/file_access.hpp"
#include "lookup/address_database.hpp"

int main(int argc, char** argv) {
  CLI::App app{
      "Tells which country each IPv4 address belongs to, from the registries' allocation "
      "statistics.\nWith no ADDRESS, reads one address per line from standard input.\n"
      "Prints INPUT<TAB>CC<TAB>NAME for each.",
      "zorvik-lookup"};
  std::string data_folder;
  std::vector<std::string> addresses;
  app.add_option("--data", data_folder, "the data folder (default: data beside the executable)");
  app.add_option("ADDRESS", addresses, "addresses in dotted form");
  app.set_version_flag("--version", std::string("zorvik-lookup ") + ZORVIK_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : zorvik::kUsageOrDataError;
  }

#ifdef SIGPIPE
  // A closed output pipe shows up as a failed write, which ends the command quietly.
  std::signal(SIGPIPE, SIG_IGN);
#endif

  const std::filesystem::path folder = data_folder.empty() ? zorvik::ExecutableFolder() / "data"
                                                           : std::filesystem::path(data_folder);
  auto database = zorvik::OpenAddressDatabase(folder);
  if (!database) {
    std::fprintf(stderr, "zorvik-lookup: cannot load the data: %s\n",
                 zorvik::Describe(database.error()).c_str());
    return zorvik::kUsageOrDataError;
  }
  if (!addresses.empty()) {
    return zorvik::LookUpArguments(*database, addresses, {});
  }
  return zorvik::LookUpStream(*database, stdin, {});
}
