/*
 * Finds the version line in a text or in the first 64 KiB of a file and turns one of its dates
 * into YYYY-MM-DD. The first line that is neither empty nor a comment settles the result, whether
 * or not it is a version line.
 */
#include "data/registry_date.hpp"

#include <fstream>

#include "base/ascii.hpp"
#include "base/fields.hpp"
#include "data/registry_line.hpp"

namespace zorvik {
namespace {

// A version line comes before the records, after a few comment lines.
constexpr std::size_t kStartRead = std::size_t{64} * 1024;

bool IsDate(std::string_view text) {
  // Only the form is checked, so 20261399 passes; eight zeros are refused, which lets the other
  // field be tried.
  if (text.size() != 8 || text == "00000000") {
    return false;
  }
  for (const char c : text) {
    if (!IsAsciiDigit(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string RegistryDate(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a line feed the rest of the text is the last line, and the loop ends after it.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const Fields fields = SplitFields(line, '|');
    if (!IsVersionNumber(fields[1])) {
      return {};
    }
    // Fields 3 and 6: the serial and the end date.
    for (const std::string_view date : {fields[6], fields[3]}) {
      if (IsDate(date)) {
        return std::string(date.substr(0, 4)) + "-" + std::string(date.substr(4, 2)) + "-" +
               std::string(date.substr(6, 2));
      }
    }
    return {};
  }
  return {};
}

std::string RegistryFileDate(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string start(kStartRead, '\0');
  file.read(start.data(), static_cast<std::streamsize>(start.size()));
  // A file that cannot be opened gives a count of 0, hence an empty text and an empty date.
  start.resize(static_cast<std::size_t>(file.gcount()));
  return RegistryDate(start);
}

}  // namespace zorvik
