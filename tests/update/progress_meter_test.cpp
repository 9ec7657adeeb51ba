/*
 * Has a ProgressMeter write into a temporary file in place of a terminal and compares every byte,
 * carriage returns and line ends included.
 */
#include "update/progress_meter.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zorvik {
namespace {

std::string Written(std::FILE* file) {
  std::rewind(file);
  std::string text;
  // An int, since EOF has to stay apart from every byte value.
  for (int c = 0; (c = std::fgetc(file)) != EOF;) {
    text += static_cast<char>(c);
  }
  return text;
}

TEST(ProgressMeter, RewritesOneLinePerFile) {
  // The inner scope destroys the meter before the file is read, so anything it writes on its way
  // out counts.
  std::FILE* terminal = std::tmpfile();
  {
    ProgressMeter meter(terminal);
    meter.Show("delegated-apnic-latest", 1000, 4085115);
    meter.Show("delegated-apnic-latest", 2000, 4085115);  // too soon after the first: skipped
    meter.Show("delegated-apnic-latest", 4085115, 4085115);
    meter.Show("delegated-apnic-latest", 4085115, 4085115);  // no news: not shown again
    meter.Show("x", 12, 0);
  }
  EXPECT_EQ(Written(terminal),
            "\rdelegated-apnic-latest: 1,000 of 4,085,115 bytes (0%)"
            "\rdelegated-apnic-latest: 4,085,115 of 4,085,115 bytes (100%)\n"
            "\rx: 12 bytes\n");
  std::fclose(terminal);
}

}  // namespace
}  // namespace zorvik
