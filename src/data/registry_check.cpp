#include "data/registry_check.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "base/fields.hpp"
#include "data/block_table.hpp"
#include "data/data_folder.hpp"
#include "data/decoded_lines.hpp"
#include "data/file_access.hpp"
#include "data/registry_file.hpp"
#include "data/registry_line.hpp"

namespace zorvik {
namespace {

// A line too long to be a version line is shown shortened in messages.
std::string Excerpt(std::string_view line) {
  constexpr std::size_t kShown = 60;
  return line.size() <= kShown ? std::string(line) : std::string(line.substr(0, kShown)) + "...";
}

std::optional<LoadError> CheckVersionLine(const std::filesystem::path& path,
                                          std::string_view word) {
  const auto bytes = ReadDataFile(path);
  if (!bytes) {
    return bytes.error();
  }
  DecodedLines lines = DecodedLines::OfFile(*bytes);
  std::string_view line;
  while (lines.Next(line)) {
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const Fields fields = SplitFields(line, '|');
    if (fields.count < 2 || !IsVersionNumber(fields[1])) {
      return LoadError{path, lines.line_number(),
                       "not a registry statistics file: the first line that is not a comment "
                       "should be the version line, but it is \"" +
                           Excerpt(line) + "\"",
                       LoadFailureKind::kNotRegistryFile};
    }
    if (fields[2] != word) {
      return LoadError{path, lines.line_number(),
                       "the version line names the registry \"" + std::string(fields[2]) +
                           "\", not \"" + std::string(word) + "\"",
                       LoadFailureKind::kNotRegistryFile};
    }
    return std::nullopt;
  }
  return LoadError{path, 0, "not a registry statistics file: it has no version line",
                   LoadFailureKind::kNotRegistryFile};
}

}  // namespace

Expected<RegistryCheck, LoadError> CheckRegistryFile(const std::filesystem::path& path,
                                                     std::size_t registry) {
  const std::string_view word = kRegistryFiles.at(registry).word;
  if (auto error = CheckVersionLine(path, word)) {
    return Unexpected(*error);
  }
  BlockTable table;
  auto report = LoadRegistryFile(path, registry, table);
  if (!report) {
    return Unexpected(report.error());
  }
  if (report->rows == 0) {
    return Unexpected(LoadError{path, 0, "holds no IPv4 records of " + std::string(word)});
  }
  // A transfer or copy that stopped early leaves a file that reads well up to where it ends;
  // only the counts the file gives of itself tell.
  if (report->Ipv4CountDiffers()) {
    return Unexpected(LoadError{path, 0,
                                "cut off or damaged: its summary line says " +
                                    std::to_string(*report->stated.ipv4) + " IPv4 records, " +
                                    std::to_string(report->ipv4_records) + " were read"});
  }
  // Where the IPv4 summary line agrees, every IPv4 record is there, and the version line's
  // count is not held against the file: the registries' own files do not always agree with it
  // (LACNIC's of 2026-02-13 says 48928 records and holds 47408, its ASN summary line 1520 above
  // its ASN records).
  if (!report->stated.ipv4.has_value() && report->RecordCountDiffers()) {
    return Unexpected(LoadError{path, 0,
                                "cut off or damaged: its version line says " +
                                    std::to_string(*report->stated.records) + " records, " +
                                    std::to_string(report->records) + " were read"});
  }
  return RegistryCheck{report->lines, report->rows, report->skipped_count};
}

}  // namespace zorvik
