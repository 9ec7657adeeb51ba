#include "base/command_line.hpp"

#include <getopt.h>

#include <algorithm>

#include "base/translation.hpp"

namespace zorvik {
namespace {

// getopt_long's value for an option is its place in the table past the byte values, which
// getopt_long keeps for short options and its own returns.
constexpr int kFirstOptionValue = 256;

// What getopt_long objected to in a long option, told from the option's text and the table,
// since getopt_long itself says it only on standard error and under argv[0]'s full path.
std::string DescribeLongOptionError(std::string_view argument,
                                    std::span<const OptionSpec> options) {
  const std::string_view text = argument.substr(2);
  const std::size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  std::vector<std::string_view> matches;
  for (const OptionSpec& option : options) {
    if (option.name == name) {
      matches = {option.name};
      break;
    }
    if (option.name.starts_with(name)) {
      matches.push_back(option.name);
    }
  }
  const std::string shown = "'--" + std::string(name) + "'";
  if (matches.empty()) {
    return FormatText(Tr("unrecognized option %s"), shown.c_str());
  }
  if (matches.size() > 1) {
    std::string message = FormatText(Tr("option %s is ambiguous; possibilities:"), shown.c_str());
    for (const std::string_view match : matches) {
      message += " '--" + std::string(match) + "'";
    }
    return message;
  }
  const auto spec = std::ranges::find(options, matches.front(), &OptionSpec::name);
  const std::string full = "'--" + std::string(matches.front()) + "'";
  if (spec->takes_value) {
    return FormatText(Tr("option %s requires an argument"), full.c_str());
  }
  return FormatText(Tr("option %s doesn't allow an argument"), full.c_str());
}

}  // namespace

Expected<std::vector<CommandLineItem>, CommandLineError> ParseCommandLine(
    int argc, const char* const* argv, std::span<const OptionSpec> options) {
  // getopt_long reorders the pointers as it goes, so it gets a copy of them; the names need
  // their NUL ends.
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(const_cast<char*>(argv[i]));  // NOLINT: getopt_long only moves them
  }
  arguments.push_back(nullptr);
  std::vector<std::string> names;
  names.reserve(options.size());
  std::vector<option> table;
  for (std::size_t i = 0; i < options.size(); ++i) {
    names.emplace_back(options[i].name);
    table.push_back({names.back().c_str(), options[i].takes_value ? required_argument : no_argument,
                     nullptr, kFirstOptionValue + static_cast<int>(i)});
  }
  table.push_back({nullptr, 0, nullptr, 0});

  std::vector<CommandLineItem> items;
  // "-": operands come back in order as option 1; ":": a missing value is told apart. The
  // messages are the caller's, under the program's name.
  static constexpr char kShortOptions[] = "-:";
  opterr = 0;
  optind = 0;  // a fresh start, in glibc as in mingw-w64
  for (;;) {
    const int previous = optind == 0 ? 1 : optind;
    const int got = getopt_long(argc, arguments.data(), kShortOptions, table.data(), nullptr);
    if (got == -1) {
      break;
    }
    if (got == 1) {
      items.push_back({CommandLineItem::kOperand, optarg});
    } else if (got >= kFirstOptionValue) {
      items.push_back({got - kFirstOptionValue, optarg != nullptr ? optarg : ""});
    } else {
      // The option getopt_long stopped at: the last one it stepped over.
      const int at = std::clamp(optind - 1, previous, argc - 1);
      const std::string_view argument = arguments[static_cast<std::size_t>(at)];
      if (argument.starts_with("--")) {
        return Unexpected(CommandLineError{DescribeLongOptionError(argument, options)});
      }
      return Unexpected(
          CommandLineError{FormatText(Tr("invalid option -- '%c'"), static_cast<char>(optopt))});
    }
  }
  // What follows "--" is operands, left in place.
  for (int i = optind; i < argc; ++i) {
    items.push_back({CommandLineItem::kOperand, arguments[static_cast<std::size_t>(i)]});
  }
  return items;
}

}  // namespace zorvik
