#include "decoded_lines.hpp"

#include <gtest/gtest.h>

#include "data/data_file_reader.hpp"
#include "test_folder.hpp"

namespace zorvik::testing {

std::vector<std::string> DecodedLines(std::string_view bytes) {
  const TestFolder folder;
  auto reader = DataFileReader::Open(folder.Write("file.vorn", bytes));
  if (!reader) {
    ADD_FAILURE() << Describe(reader.error());
    return {};
  }
  std::vector<std::string> lines;
  std::string_view line;
  while (reader->Next(line)) {
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace zorvik::testing
