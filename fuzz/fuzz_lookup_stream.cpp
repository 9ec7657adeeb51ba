// Any bytes as the standard input of zorvik-lookup, in each output format, on a small database.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "checks.hpp"
#include "cli/input_text.hpp"
#include "cli/lookup_command.hpp"
#include "data/data_folder.hpp"
#include "fuzz_file.hpp"

namespace {

using zorvik::fuzz::Require;

// Overlapping blocks across registries, an empty code, a name that JSON must escape, a CP932
// name and blocks at both ends of the address space.
zorvik::AddressDatabase OpenFixture() {
  const std::string countries =
      "\x93\xfa\x96\x7b\tJP\r\nUnited States\tUS\r\nSay \"hi\" \\ \x01 bye\tQQ\r\n"
      "South Africa\tZA\r\n";
  const std::string registries[] = {
      "afrinic|ZA|ipv4|125.58.200.0|256|20100101|allocated\n",
      "2|apnic|20260213|3|19830613|20260212|+1000\n"
      "apnic|*|ipv4|*|3|summary\n"
      "apnic|JP|ipv4|125.58.192.0|8192|20050101|allocated\n"
      "apnic||ipv4|192.0.2.0|256|20200101|reserved\n"
      "apnic|QQ|ipv4|198.51.100.0|256|20200101|assigned\n"
      "apnic|JP|ipv4|10.0.4.0|768|20200101|assigned\n",
      "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated\r\n"
      "arin|US|ipv4|255.255.255.255|1|19921201|reserved\r\n",
      "lacnic|ZZ|ipv4|0.0.0.0|256||available\n",
      "ripencc|EU|ipv4|8.8.8.0|256|20000101|allocated\n",
  };
  char pattern[] = "/tmp/zorvik-fuzz-XXXXXX";
  const char* made = mkdtemp(pattern);
  Require(made != nullptr, "a temporary folder can be made");
  const std::filesystem::path folder(made);
  const auto write = [&](std::string_view name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  };
  write(zorvik::kCountryFileName, countries);
  for (std::size_t i = 0; i < zorvik::kRegistryFiles.size(); ++i) {
    write(zorvik::kRegistryFiles[i].file_name, registries[i]);
  }
  auto database = zorvik::OpenAddressDatabase(folder);
  std::filesystem::remove_all(folder);
  Require(database.has_value(), "the fixture loads");
  return std::move(database).value();
}

const zorvik::AddressDatabase& Fixture() {
  static const zorvik::AddressDatabase database = OpenFixture();
  return database;
}

// Why the command takes a line for no address, if it does: a line over kLongestInputLine bytes
// is never read by the address rules.
std::optional<zorvik::InputError> NotAnAddressReason(std::string_view line) {
  if (line.size() > zorvik::kLongestInputLine) {
    return zorvik::LineTooLong{};
  }
  const auto address = zorvik::ParseDottedAddress(line);
  if (address) {
    return std::nullopt;
  }
  return address.error();
}

// The input as the command echoes it: a long line by its start only.
std::string_view Shown(std::string_view line) {
  return line.size() > zorvik::kLongestInputLine
             ? zorvik::Utf8Prefix(line, zorvik::kShownOfLongLine)
             : line;
}

// The input lines as the command reads them: cut at LF, one CR before it dropped.
std::vector<std::string_view> InputLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string_view> OutputLines(std::string_view text) {
  Require(text.empty() || text.back() == '\n', "output ends with a line end");
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::size_t> LowestRowHolding(const zorvik::AddressDatabase& database,
                                            std::uint32_t address) {
  const auto& rows = database.data.blocks.rows;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].start <= address && address <= rows[row].start + (rows[row].value - 1)) {
      return row;
    }
  }
  return std::nullopt;
}

struct Captured {
  int status;
  std::string out;
  std::string err;
};

Captured Run(std::string_view input, zorvik::OutputFormat format) {
  zorvik::fuzz::FuzzFile in(input);
  char* out_text = nullptr;
  std::size_t out_size = 0;
  char* err_text = nullptr;
  std::size_t err_size = 0;
  std::FILE* out = open_memstream(&out_text, &out_size);
  std::FILE* err = open_memstream(&err_text, &err_size);
  const int status = zorvik::LookUpStream(Fixture(), in.stream(), {out, err, format}, 2);
  std::fclose(out);
  std::fclose(err);
  Captured captured{status, std::string(out_text, out_size), std::string(err_text, err_size)};
  std::free(out_text);
  std::free(err_text);
  return captured;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) {
      return fields;
    }
    line.remove_prefix(tab + 1);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  Require(c >= 'a' && c <= 'f', "an escaped byte is two lowercase hex digits");
  return c - 'a' + 10;
}

// A field as a TSV reader takes it back: \t, \n, \r, \\ and \xNN; no control byte is left as it is.
std::string Unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto byte = static_cast<unsigned char>(field[i]);
    Require(byte >= 0x20 && byte != 0x7f, "a field holds no control byte as it is");
    if (field[i] != '\\') {
      text += field[i];
      continue;
    }
    Require(i + 1 < field.size(), "a backslash starts an escape");
    const char kind = field[++i];
    if (kind == 'x') {
      Require(i + 2 < field.size(), "\\x has two digits");
      text += static_cast<char>(HexDigit(field[i + 1]) * 16 + HexDigit(field[i + 2]));
      i += 2;
      continue;
    }
    Require(kind == 't' || kind == 'n' || kind == 'r' || kind == '\\', "a known escape");
    text += kind == 't' ? '\t' : kind == 'n' ? '\n' : kind == 'r' ? '\r' : '\\';
  }
  return text;
}

void CheckAnswer(const zorvik::AddressDatabase& database, std::string_view input,
                 std::string_view line, zorvik::OutputFormat format) {
  if (format == zorvik::OutputFormat::kJson) {
    Require(zorvik::fuzz::IsJsonObject(line), "a JSON line is one JSON object");
    return;
  }
  const std::vector<std::string_view> fields = Fields(line);
  Require(fields.size() == (format == zorvik::OutputFormat::kPlain ? 3U : 9U),
          "an answer has its columns, whatever its input holds");
  Require(Unescaped(fields[0]) == Shown(input),
          "an answer starts with its input, a long one with its start, escaped");
  const std::string cc = Unescaped(fields[1]);
  const std::string name = Unescaped(fields[2]);
  const auto row = NotAnAddressReason(input)
                       ? std::nullopt
                       : LowestRowHolding(database, *zorvik::ParseDottedAddress(input));
  const zorvik::BlockTable& blocks = database.data.blocks;
  Require(cc == (row ? blocks.CodeOf(blocks.rows[*row]) : std::string_view{}),
          "the answer is the lowest row that holds the address");
  Require(name == (row ? zorvik::CountryNameOf(database.data.countries, cc) : std::string_view{}),
          "the name is the code's");
}

void CheckMessages(const std::vector<std::string_view>& inputs, std::string_view err) {
  std::size_t number = 0;
  for (const std::string_view input : inputs) {
    ++number;
    const auto reason = NotAnAddressReason(input);
    if (!reason) {
      continue;
    }
    const std::string message = "zorvik-lookup: line " + std::to_string(number) +
                                ": not an address (" + zorvik::Describe(*reason) +
                                "): " + std::string(Shown(input)) + "\n";
    Require(err.substr(0, message.size()) == message,
            "each text that is not an address has its message, with the input or a long one's "
            "start");
    err.remove_prefix(message.size());
  }
  Require(err.empty(), "no other messages");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const zorvik::AddressDatabase& database = Fixture();
  const std::vector<std::string_view> inputs = InputLines(input);
  bool all_addresses = true;
  for (const std::string_view line : inputs) {
    all_addresses = all_addresses && !NotAnAddressReason(line).has_value();
  }
  for (const zorvik::OutputFormat format :
       {zorvik::OutputFormat::kPlain, zorvik::OutputFormat::kExplain,
        zorvik::OutputFormat::kJson}) {
    const Captured run = Run(input, format);
    Require(run.status == (all_addresses ? zorvik::kAllAddresses : zorvik::kSomeNotAddresses),
            "the status tells whether every line was an address");
    const std::vector<std::string_view> lines = OutputLines(run.out);
    Require(lines.size() == inputs.size(), "one output line per input line");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      CheckAnswer(database, inputs[i], lines[i], format);
    }
    CheckMessages(inputs, run.err);
  }
  return 0;
}
