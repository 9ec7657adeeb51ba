/*
 * Writes the bytes to a file in a test folder, reads it back and collects the lines that the
 * decoder under test yields.
 */
#include "decoded_lines.hpp"

#include <gtest/gtest.h>

#include "data/decoded_lines.hpp"
#include "data/file_access.hpp"
#include "test_folder.hpp"

namespace zorvik::testing {

std::vector<std::string> DecodedLines(std::string_view bytes) {
  const TestFolder folder;
  const auto read = ReadDataFile(folder.Write("file.vorn", bytes));
  if (!read) {
    ADD_FAILURE() << Describe(read.error());
    return {};
  }
  std::vector<std::string> lines;
  auto decoded = ::zorvik::DecodedLines::OfFile(*read);
  std::string_view line;
  while (decoded.Next(line)) {
    // Copied into a string because the file's contents and the decoder end with this function.
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace zorvik::testing
