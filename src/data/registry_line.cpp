#include "data/registry_line.hpp"

#include <charconv>
#include <optional>
#include <string>

#include "base/dotted_address.hpp"
#include "base/fields.hpp"
#include "data/data_folder.hpp"

namespace zorvik {
namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::uint64_t kLargestValue = 2147483647;

// A field of decimal digits alone, as its number; nothing for any other text, or for a number
// too large for 64 bits.
std::optional<std::uint64_t> DecimalNumber(std::string_view text) {
  std::uint64_t number = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return number;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Field 5: decimal digits alone, 1 to 2^31 - 1.
Expected<std::uint32_t, std::string> ParseValue(std::string_view text) {
  if (!AllDigits(text)) {
    return Unexpected(std::string("value is not decimal digits"));
  }
  const auto value = DecimalNumber(text);  // none: more than 64 bits of digits
  if (value && *value == 0) {
    return Unexpected(std::string("value is 0"));
  }
  if (!value || *value > kLargestValue) {
    return Unexpected(std::string("value is above 2147483647"));
  }
  return static_cast<std::uint32_t>(*value);
}

// The block that fields 4 and 5 describe, or why they cannot be one.
Expected<AddressBlock, std::string> ParseBlock(std::string_view start_text,
                                               std::string_view value_text) {
  const auto start = ParseDottedAddress(start_text);
  if (!start) {
    return Unexpected("start is not an address: " + Describe(start.error()));
  }
  const auto value = ParseValue(value_text);
  if (!value) {
    return Unexpected(value.error());
  }
  if (std::uint64_t{*start} + *value > kAddressSpace) {
    return Unexpected(std::string("block runs past 255.255.255.255"));
  }
  AddressBlock block;
  block.start = *start;
  block.value = *value;
  return block;
}

// "2" or "2.3": digits, optionally with dots between them.
bool IsVersionNumber(std::string_view text) {
  return !text.empty() && text.front() != '.' && text.back() != '.' &&
         text.find_first_not_of("0123456789.") == std::string_view::npos;
}

// A date of exactly eight digits, kept in the row as its number.
std::optional<std::uint32_t> DateNumber(std::string_view date) {
  if (date.size() != 8 || !AllDigits(date)) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*DecimalNumber(date));
}

}  // namespace

RegistryLineLoader::RegistryLineLoader(std::size_t registry, BlockTable& table, FileReport& report)
    : word_(kRegistryFiles.at(registry).word),
      registry_(static_cast<std::uint8_t>(registry)),
      table_(table),
      report_(report) {}

void RegistryLineLoader::Add(std::string_view line, std::size_t line_number) {
  const Fields fields = SplitFields(line, '|');
  if (fields.count == 0) {
    return;
  }
  if (fields[1] != word_) {
    // The version line: the format's version, the registry, a serial number, the count of
    // records, and dates.
    if (fields.count >= 4 && IsVersionNumber(fields[1]) && fields[2] == word_) {
      ++report_.registry_lines;
      if (!report_.stated.records) {
        report_.stated.records = DecimalNumber(fields[4]);
      }
    }
    return;
  }
  ++report_.registry_lines;
  if (fields.count < 3) {
    return;
  }
  if (fields[2] == "*") {
    // A summary line: the registry, "*", a record type, "*", the count of that type.
    if (fields[3] == "ipv4" && fields.count >= 5 && !report_.stated.ipv4) {
      report_.stated.ipv4 = DecimalNumber(fields[5]);
    }
    return;
  }
  const std::string_view type = fields[3];
  if (type == "ipv6" || type == "asn") {
    ++report_.records;
    return;
  }
  if (type != "ipv4") {
    return;
  }
  ++report_.records;
  ++report_.ipv4_records;
  if (fields.count < 5) {
    report_.Skip(line_number, "fewer than five fields");
    return;
  }
  auto block = ParseBlock(fields[4], fields[5]);
  if (!block) {
    report_.Skip(line_number, block.error());
    return;
  }
  block->cc = table_.IdOfCode(fields[2]);
  block->line = static_cast<std::uint32_t>(line_number);
  block->registry = registry_;
  const auto date = DateNumber(fields[6]);
  block->date = date ? BlockTable::kDateNumber | *date : table_.IdOfDetail(fields[6]);
  block->status = table_.IdOfDetail(fields[7]);
  table_.rows.push_back(*block);
  ++report_.rows;
}

}  // namespace zorvik
