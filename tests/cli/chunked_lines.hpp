#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik::testing {

// The lines of `text`, cut at LF.
inline std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// An input for the readers that cut a file into chunks of lines: up to eleven lines of bytes
// from `alphabet`, mostly short, some far past a limit of ten bytes; the last line with or
// without a line end.
inline std::string RandomLines(std::mt19937& random, std::string_view alphabet) {
  std::string input;
  const int line_count = static_cast<int>(random() % 12);
  for (int i = 0; i < line_count; ++i) {
    const std::size_t length = random() % 4 == 0 ? random() % 80 : random() % 14;
    for (std::size_t j = 0; j < length; ++j) {
      input += alphabet[random() % alphabet.size()];
    }
    if (i + 1 < line_count || random() % 2 == 0) {
      input += '\n';
    }
  }
  return input;
}

// The lines of `got` are those of `input`, in order: each whole where it is short, and at least
// its first `longest_kept` bytes where it is long.
inline void ExpectTheSameLines(std::string_view input, std::string_view got,
                               std::size_t longest_kept) {
  const std::vector<std::string_view> expected = LinesOf(input);
  const std::vector<std::string_view> lines = LinesOf(got);
  ASSERT_EQ(lines.size(), expected.size()) << input;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(expected[i].substr(0, lines[i].size()), lines[i]) << "line " << i << " of " << input;
    EXPECT_GE(lines[i].size(), std::min(expected[i].size(), longest_kept))
        << "line " << i << " of " << input;
  }
}

}  // namespace zorvik::testing
