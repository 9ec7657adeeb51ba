#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"

namespace zorvik {

// A long option a command takes, --name or --name=VALUE.
struct OptionSpec {
  std::string_view name;  // without the leading "--"
  bool takes_value = false;
};

// One option or operand, in the order the command line gives them.
struct CommandLineItem {
  static constexpr int kOperand = -1;
  int option = kOperand;  // the option's place in the table, or kOperand
  std::string value;      // the option's value, or the operand as it stands
};

// Why a command line cannot be read, in words after "PROGRAM: ".
struct CommandLineError {
  std::string message;
};

// Reads a command line the GNU way, with getopt_long: a long option may be shortened to any
// unambiguous prefix, its value given as --opt=VALUE or --opt VALUE; options may follow
// operands; "--" ends the options; "-" is an operand. Every operand is taken as it stands.
// argv[0] is the program and is not read.
Expected<std::vector<CommandLineItem>, CommandLineError> ParseCommandLine(
    int argc, const char* const* argv, std::span<const OptionSpec> options);

}  // namespace zorvik
