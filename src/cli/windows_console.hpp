#pragma once

#include <string>
#include <vector>

namespace zorvik {

// The program's arguments as UTF-8, from the wide command line. The narrow argv that Windows
// hands to main holds the ANSI code page's rendering, which loses every character outside that
// code page, file names included.
class Utf8CommandLine {
 public:
  Utf8CommandLine();
  Utf8CommandLine(const Utf8CommandLine&) = delete;
  Utf8CommandLine& operator=(const Utf8CommandLine&) = delete;

  [[nodiscard]] int argc() const { return static_cast<int>(pointers_.size()); }
  [[nodiscard]] const char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> arguments_;
  std::vector<const char*> pointers_;
};

// While it lives, a console shows the program's output as UTF-8, which is what the program
// writes; the console's own code page comes back afterwards.
class Utf8ConsoleOutput {
 public:
  Utf8ConsoleOutput();
  ~Utf8ConsoleOutput();
  Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
  Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

 private:
  unsigned previous_code_page_ = 0;
};

}  // namespace zorvik
