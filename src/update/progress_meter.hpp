#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zorvik {

// One line on a terminal, rewritten as a file arrives: "NAME: 1,234 of 5,678 bytes (21%)".
class ProgressMeter {
 public:
  // Shows nothing when `terminal` is null.
  explicit ProgressMeter(std::FILE* terminal) : out_(terminal) {}
  ~ProgressMeter() { Finish(); }
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  void Show(std::string_view file, std::uint64_t received, std::uint64_t total);
  // Ends the current line, if one is shown.
  void Finish();

 private:
  std::FILE* out_;
  std::string file_;
  bool shown_ = false;  // a line is on the terminal and not yet ended
  std::chrono::steady_clock::time_point last_shown_{};
  std::uint64_t last_received_ = 0;
};

// 1234567 as "1,234,567".
std::string WithThousands(std::uint64_t number);

}  // namespace zorvik
