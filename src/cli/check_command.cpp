/*
 * Checks the text files of a data folder and prints a report on them, or lists just the registry
 * files' dates. The check loads the folder first, and a failed load ends it before anything goes
 * to the report's stream. The loaded file reports are then gone through for the warnings, again
 * for the table of counts, and again for the skipped lines. One flag gathers the problems and
 * decides both the closing line and the result, unless writing the report fails.
 */
#include "cli/check_command.hpp"

#include <cerrno>
#include <string>
#include <string_view>

#include "base/fields.hpp"
#include "base/translation.hpp"
#include "cli/data_hint.hpp"
#include "cli/lookup_command.hpp"
#include "cli/write_failure.hpp"
#include "data/data_folder.hpp"
#include "data/load_error.hpp"
#include "data/registry_date.hpp"
#include "lookup/address_database.hpp"

namespace zorvik {
namespace {

constexpr std::size_t kSkipsShown = 20;

// The text with its control bytes written as \xNN, so that a file of noise cannot garble the
// report or the terminal showing it.
std::string Printable(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string printable;
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and pass the test for control
    // bytes; as unsigned it is kept, so UTF-8 text stays readable. Byte 0x1B gives digits 1 and
    // 11, written as \x1b.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      printable += "\\x";
      printable += kHex[byte >> 4U];
      printable += kHex[byte & 0xFU];
    } else {
      printable += c;
    }
  }
  return printable;
}

// A guess at what a registry file that gave no rows really is, from its first line.
std::string WhatTheFileLooksLike(const FileReport& report, std::string_view word) {
  const std::string_view first = report.first_line;
  if (report.lines == 0) {
    return Tr("the file is empty");
  }
  if (!first.empty() && first.front() == '<') {
    return Tr("it looks like an HTML page");
  }
  const Fields fields = SplitFields(first, '|');
  for (const RegistryFile& other : kRegistryFiles) {
    // A first line naming the file's own registry explains nothing, so it falls through to being
    // quoted.
    if (other.word == word) {
      continue;
    }
    if (fields[1] == other.word || (fields.count >= 2 && fields[2] == other.word)) {
      return FormatText(Tr("it looks like the file of %s"), std::string(other.word).c_str());
    }
  }
  return FormatText(Tr("its first line is \"%s\""), Printable(first).c_str());
}

void PrintFileLine(std::FILE* out, const FileReport& report, const std::string& date) {
  // The widths match those of the heading that CheckDataFolder prints, so the two must change
  // together.
  std::fprintf(out, "%-32s %-10s %10zu %10zu %8zu %8zu %8zu\n",
               PathText(report.path.filename()).c_str(), date.empty() ? "-" : date.c_str(),
               report.lines, report.rows, report.ipv6_rows, report.asn_rows, report.skipped_count);
}

void PrintSkips(std::FILE* out, const FileReport& report) {
  const std::string name = PathText(report.path.filename());
  const std::size_t shown = std::min(report.skipped.size(), kSkipsShown);
  for (std::size_t i = 0; i < shown; ++i) {
    std::fprintf(out, "%s:%zu: %s\n", name.c_str(), report.skipped[i].line,
                 report.skipped[i].reason.c_str());
  }
  // Counted from the total, not from the kept list: with 25 skipped and 20 shown, 5 more are
  // reported. The test also keeps the subtraction from wrapping below zero.
  if (report.skipped_count > shown) {
    const std::size_t more = report.skipped_count - shown;
    std::fprintf(out, TrPlural("%s: %zu more skipped line\n", "%s: %zu more skipped lines\n", more),
                 name.c_str(), more);
  }
}

}  // namespace

// Loads no database: a file without a date gets a note in its place, and the list goes on.
void PrintDataDates(const std::filesystem::path& folder, std::FILE* out) {
  std::fprintf(out, Tr("Data folder %s\n"), PathText(folder).c_str());
  for (const RegistryFile& registry : kRegistryFiles) {
    const std::string date = RegistryFileDate(folder / registry.file_name);
    std::fprintf(out, "  %-32s %s\n", std::string(registry.file_name).c_str(),
                 date.empty() ? Tr("(no date: missing or not a registry file)") : date.c_str());
  }
}

int CheckDataFolder(const DataFolderChoice& choice, std::FILE* out, std::FILE* err) {
  const std::filesystem::path& folder = choice.folder;
  // The report is on the text files themselves, so they are read whatever the kept index says.
  auto database = LoadAddressDatabase(folder);
  if (!database) {
    ReportLoadFailure(choice, database.error(), err);
    return kUsageOrDataError;
  }
  // Refers into what database holds, so database must live until the last line of the report.
  const LoadedData& data = *database->loaded;
  bool problems = data.country_report.skipped_count > 0;

  std::fprintf(out, Tr("Data folder %s\n"), PathText(folder).c_str());
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    // Reports and kRegistryFiles are paired by position, so both must keep the same order.
    const FileReport& report = data.registry_reports[i];
    if (report.Ipv4CountDiffers()) {
      problems = true;
      std::fprintf(out, Tr("CUT OFF: %s: its summary line says %llu IPv4 records, %zu were read\n"),
                   PathText(report.path.filename()).c_str(),
                   static_cast<unsigned long long>(*report.stated.ipv4), report.ipv4_records);
    }
    // Only IPv4 rows count here, so a file with nothing but IPv6 rows is named too. A file can get
    // both this line and the one above.
    if (report.rows == 0) {
      problems = true;
      std::fprintf(out, Tr("NO ROWS: %s gave no %s IPv4 record: %s\n"),
                   PathText(report.path.filename()).c_str(),
                   std::string(kRegistryFiles[i].word).c_str(),
                   WhatTheFileLooksLike(report, kRegistryFiles[i].word).c_str());
    }
    problems = problems || report.skipped_count > 0;
  }

  std::fprintf(out, "\n%-32s %-10s %10s %10s %8s %8s %8s\n", "file", "date", "lines", "ipv4",
               "ipv6", "asn", "skipped");
  PrintFileLine(out, data.country_report, "");
  for (const FileReport& report : data.registry_reports) {
    PrintFileLine(out, report, RegistryFileDate(report.path));
  }
  std::fprintf(out, "\n");
  PrintSkips(out, data.country_report);
  for (const FileReport& report : data.registry_reports) {
    PrintSkips(out, report);
  }

  // Unheld addresses are information only and do not set problems. The total is 2 to the 32nd, so
  // 1073741824 unheld prints as 25.0%.
  const std::uint64_t unheld = UnheldAddressCount(database->index);
  std::fprintf(out, Tr("Addresses no block holds: %llu of 4294967296 (%.1f%%)\n"),
               static_cast<unsigned long long>(unheld),
               100.0 * static_cast<double>(unheld) / 4294967296.0);
  std::fprintf(out, "%s\n", problems ? Tr("Problems found.") : Tr("No problems found."));
  // A report that did not reach its reader must not pass for one that did. Where the flush
  // itself failed errno says why; an earlier failed write is only known by the stream's error.
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    const int error = errno != 0 ? errno : EIO;
    // A reader that closed the pipe early is no failure: the result is then what the check found.
    if (!IsClosedPipe(error)) {
      ReportWriteFailure(err, error);
      return kUsageOrDataError;
    }
  }
  return problems ? kSomeNotAddresses : kAllAddresses;
}

}  // namespace zorvik
