#include "data/registry_line.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "base/byte_words.hpp"
#include "base/dotted_address.hpp"
#include "base/fields.hpp"
#include "base/ipv6_text.hpp"
#include "data/data_folder.hpp"

namespace zorvik {
namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::uint64_t kLargestValue = 2147483647;

// A field of decimal digits alone, as its number: nothing for any other text, and an
// out-of-range error for a number too large for 64 bits.
Expected<std::uint64_t, std::errc> DecimalNumber(std::string_view text) {
  std::uint64_t number = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (error == std::errc::result_out_of_range && stop == end) {
    return Unexpected(error);
  }
  if (error != std::errc() || stop != end) {
    return Unexpected(std::errc::invalid_argument);
  }
  return number;
}

std::optional<std::uint64_t> StatedCount(std::string_view text) {
  const auto number = DecimalNumber(text);
  return number ? std::optional(*number) : std::nullopt;
}

// Field 5: decimal digits alone, 1 to 2^31 - 1.
Expected<std::uint32_t, std::string> ParseValue(std::string_view text) {
  const auto value = DecimalNumber(text);
  if (!value && value.error() == std::errc::invalid_argument) {
    return Unexpected(std::string("value is not decimal digits"));
  }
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

constexpr std::uint64_t kAsNumberSpace = std::uint64_t{1} << 32;

// The AS numbers that fields 4 and 5 describe, or why they cannot be a block.
Expected<AddressBlock, std::string> ParseAsnBlock(std::string_view start_text,
                                                  std::string_view value_text) {
  const auto start = DecimalNumber(start_text);
  if (!start && start.error() == std::errc::invalid_argument) {
    return Unexpected(std::string("start is not decimal digits"));
  }
  if (!start || *start >= kAsNumberSpace) {
    return Unexpected(std::string("start is above 4294967295"));
  }
  const auto value = DecimalNumber(value_text);
  if (!value && value.error() == std::errc::invalid_argument) {
    return Unexpected(std::string("value is not decimal digits"));
  }
  if (value && *value == 0) {
    return Unexpected(std::string("value is 0"));
  }
  // A count of 2^32 from 0 would end at the last number, but does not fit the row; no registry
  // gives all AS numbers to one holder.
  if (!value || *value >= kAsNumberSpace || *start + *value > kAsNumberSpace) {
    return Unexpected(std::string("numbers run past 4294967295"));
  }
  AddressBlock block;
  block.start = static_cast<std::uint32_t>(*start);
  block.value = static_cast<std::uint32_t>(*value);
  return block;
}

// The IPv6 prefix that fields 4 and 5 describe, or why they cannot be one.
Expected<Ipv6Block, std::string> ParseIpv6Block(std::string_view start_text,
                                                std::string_view length_text) {
  const auto start = ParseIpv6Address(start_text);
  if (!start) {
    return Unexpected("start is not an IPv6 address: " + Describe(start.error()));
  }
  const auto length = DecimalNumber(length_text);
  if (!length && length.error() == std::errc::invalid_argument) {
    return Unexpected(std::string("prefix length is not decimal digits"));
  }
  if (!length || *length > 128) {
    return Unexpected(std::string("prefix length is above 128"));
  }
  Ipv6Block block;
  block.start = *start;
  block.prefix_length = static_cast<std::uint8_t>(*length);
  const Ipv6Address host = HostBitsOf(block.prefix_length);
  if ((start->high & host.high) != 0 || (start->low & host.low) != 0) {
    return Unexpected("start has bits set past the prefix length " + std::to_string(*length));
  }
  return block;
}

// A date of exactly eight digits, kept in the row as its number.
std::optional<std::uint32_t> DateNumber(std::string_view date) {
  if (date.size() != 8) {
    return std::nullopt;
  }
  const auto number = DecimalNumber(date);
  return number ? std::optional(static_cast<std::uint32_t>(*number)) : std::nullopt;
}

}  // namespace

bool IsVersionNumber(std::string_view text) {
  return !text.empty() && text.front() != '.' && text.back() != '.' &&
         std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiDigit(c) || c == '.'; });
}

RegistryLineLoader::RegistryLineLoader(std::size_t registry, BlockTable& table, FileReport& report)
    : word_(kRegistryFiles.at(registry).word),
      registry_(static_cast<std::uint8_t>(registry)),
      table_(table),
      report_(report) {}

namespace {

// Eight ASCII digits as their number, or nothing: the eight bytes checked and converted at
// once, where bytes in memory are in the order of a number's bytes from the lowest.
std::optional<std::uint32_t> EightDigits(const char* text) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    // Each byte 0x30 to 0x3F, and still below 0x40 with 6 added: '0' to '9'.
    constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0U;
    constexpr std::uint64_t kZeros = 0x3030303030303030U;
    if ((word & kHighNibbles) != kZeros ||
        ((word + 0x0606060606060606U) & kHighNibbles) != kZeros) {
      return std::nullopt;
    }
    // Pairs of digits, then fours, then all eight, each step a multiply of the halves.
    word = ((word & 0x0F0F0F0F0F0F0F0FU) * 2561) >> 8;
    word = ((word & 0x00FF00FF00FF00FFU) * 6553601) >> 16;
    return static_cast<std::uint32_t>(((word & 0x0000FFFF0000FFFFU) * 42949672960001U) >> 32);
  } else {
    std::uint32_t number = 0;
    for (int i = 0; i < 8; ++i) {
      if (!IsAsciiDigit(text[i])) {
        return std::nullopt;
      }
      number = number * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    return number;
  }
}

// The first byte at or after `from` that is '|' or ends a line, or `limit`.
const char* FieldEnd(const char* from, const char* limit) {
  return byte_words::FindFieldEnd(from, limit, '|');
}

}  // namespace

// The shape nearly every line of the files has, "word|cc|ipv4|a.b.c.d|value|yyyymmdd|status"
// with perhaps more fields after, read in one pass from `begin` without finding the line's end
// or splitting it into fields first; the bytes up to `limit` may hold further lines. Nothing
// for any other line, and for one whose block is not good: those are AddByFields' to read.
std::optional<RegistryLineLoader::PlainRecord> RegistryLineLoader::ReadPlainIpv4Record(
    const char* begin, const char* limit) const {
  const char* next = begin;
  const std::size_t word = word_.size();
  if (static_cast<std::size_t>(limit - next) <= word || next[word] != '|') {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < word; ++i) {
    if (next[i] != word_[i]) {
      return std::nullopt;
    }
  }
  next += word + 1;
  PlainRecord record;
  const char* const cc_end = FieldEnd(next, limit);
  record.cc = std::string_view(next, static_cast<std::size_t>(cc_end - next));
  next = cc_end;
  constexpr std::string_view kIpv4 = "|ipv4|";
  if (record.cc == "*" || static_cast<std::size_t>(limit - next) < kIpv4.size() ||
      std::string_view(next, kIpv4.size()) != kIpv4) {
    return std::nullopt;
  }
  next += kIpv4.size();

  // The start: four parts of one to three digits, each at most 255, between three dots.
  std::uint32_t start = 0;
  for (int part = 0; part < 4; ++part) {
    std::uint32_t number = 0;
    const char* const digits = next;
    while (next != limit && IsAsciiDigit(*next) && next - digits < 3) {
      number = number * 10 + static_cast<std::uint32_t>(*next - '0');
      ++next;
    }
    const char separator = part < 3 ? '.' : '|';
    if (next == digits || number > 255 || next == limit || *next != separator) {
      return std::nullopt;
    }
    ++next;
    start = (start << 8) | number;
  }

  // The value: one to ten digits, 1 to 2^31 - 1, the block within the address space.
  std::uint64_t value = 0;
  const char* const value_digits = next;
  while (next != limit && IsAsciiDigit(*next) && next - value_digits < 10) {
    value = value * 10 + static_cast<std::uint64_t>(*next - '0');
    ++next;
  }
  if (next == value_digits || next == limit || *next != '|' || value == 0 ||
      value > kLargestValue || start + value > kAddressSpace) {
    return std::nullopt;
  }
  ++next;

  // The date, eight digits kept as their number, and the status up to the next field.
  constexpr std::size_t kDateDigits = 8;
  if (static_cast<std::size_t>(limit - next) <= kDateDigits || next[kDateDigits] != '|') {
    return std::nullopt;
  }
  const auto date = EightDigits(next);
  if (!date) {
    return std::nullopt;
  }
  next += kDateDigits + 1;
  record.status_end = FieldEnd(next, limit);
  record.status = std::string_view(next, static_cast<std::size_t>(record.status_end - next));
  record.start = start;
  record.value = static_cast<std::uint32_t>(value);
  record.date = *date;
  return record;
}

void RegistryLineLoader::AddPlainIpv4Record(const PlainRecord& record, std::size_t line_number) {
  ++report_.registry_lines;
  ++report_.records;
  ++report_.ipv4_records;
  AddressBlock block;
  block.start = record.start;
  block.value = record.value;
  block.cc = table_.IdOfCode(record.cc);
  block.line = static_cast<std::uint32_t>(line_number);
  block.registry = registry_;
  block.date = BlockTable::kDateNumber | record.date;
  block.status = table_.IdOfDetail(record.status);
  table_.rows.push_back(block);
  ++report_.rows;
}

void RegistryLineLoader::Add(std::string_view line, std::size_t line_number) {
  const char* const end = line.data() + line.size();
  // A line given whole may hold a CR or LF inside its last field, which is part of the field.
  const auto record = ReadPlainIpv4Record(line.data(), end);
  if (record && (record->status_end == end || *record->status_end == '|')) {
    AddPlainIpv4Record(*record, line_number);
  } else {
    AddByFields(line, line_number);
  }
}

std::size_t RegistryLineLoader::AddLines(std::string_view text) {
  const char* next = text.data();
  const char* const end = next + text.size();
  std::size_t line_number = 0;
  while (next != end) {
    ++line_number;
    const auto record = ReadPlainIpv4Record(next, end);
    const char* line_end = record ? record->status_end : next;
    if (line_end != end && !IsLineEnd(*line_end)) {
      line_end = byte_words::FindLineEnd(line_end, end);
    }
    if (record) {
      AddPlainIpv4Record(*record, line_number);
    } else {
      AddByFields(std::string_view(next, static_cast<std::size_t>(line_end - next)), line_number);
    }
    if (line_end == end) {
      break;
    }
    next = line_end + (*line_end == '\r' && line_end + 1 != end && line_end[1] == '\n' ? 2 : 1);
  }
  return line_number;
}

void RegistryLineLoader::AddByFields(std::string_view line, std::size_t line_number) {
  // Fields are taken one at a time, so that the many lines that are not IPv4 records are let go
  // after their first few.
  FieldCursor fields(line, '|');
  if (!fields.has_next()) {
    return;
  }
  const std::string_view first = fields.Next();
  if (first != word_) {
    AddOtherLine(first, fields);
    return;
  }
  ++report_.registry_lines;
  if (!fields.has_next()) {
    return;
  }
  const std::string_view cc = fields.Next();
  if (!fields.has_next()) {
    return;
  }
  const std::string_view type = fields.Next();
  if (cc == "*") {
    AddSummary(type, fields);
    return;
  }
  const std::optional<RecordKind> kind = type == "ipv4"   ? RecordKind::kIpv4
                                         : type == "ipv6" ? RecordKind::kIpv6
                                         : type == "asn"  ? std::optional(RecordKind::kAsn)
                                                          : std::nullopt;
  if (!kind) {
    return;
  }
  ++report_.records;
  report_.ipv4_records += kind == RecordKind::kIpv4 ? 1 : 0;
  std::array<std::string_view, 4> rest{};  // start, value, date, status
  std::size_t count = 0;
  while (fields.has_next() && count < rest.size()) {
    rest[count++] = fields.Next();
  }
  if (count < 2) {
    report_.Skip(line_number, "fewer than five fields");
    return;
  }
  switch (*kind) {
    case RecordKind::kIpv4:
      AddRow(ParseBlock(rest[0], rest[1]), table_.rows, report_.rows, cc, rest, line_number);
      break;
    case RecordKind::kIpv6:
      AddRow(ParseIpv6Block(rest[0], rest[1]), table_.ipv6_rows, report_.ipv6_rows, cc, rest,
             line_number);
      break;
    case RecordKind::kAsn:
      AddRow(ParseAsnBlock(rest[0], rest[1]), table_.asn_rows, report_.asn_rows, cc, rest,
             line_number);
      break;
  }
}

// Adds the block that a record's fields gave, with the fields every kind shares, or skips the
// line with the reason it gave none.
template <typename Block, typename Rows>
void RegistryLineLoader::AddRow(Expected<Block, std::string> block, Rows& rows,
                                std::size_t& row_count, std::string_view cc,
                                std::span<const std::string_view> rest, std::size_t line_number) {
  if (!block) {
    report_.Skip(line_number, block.error());
    return;
  }
  block->cc = table_.IdOfCode(cc);
  block->line = static_cast<std::uint32_t>(line_number);
  block->registry = registry_;
  const auto date = DateNumber(rest[2]);
  block->date = date ? BlockTable::kDateNumber | *date : table_.IdOfDetail(rest[2]);
  block->status = table_.IdOfDetail(rest[3]);
  rows.push_back(*block);
  ++row_count;
}

// A summary line: the registry, "*", a record type, "*", the count of that type.
void RegistryLineLoader::AddSummary(std::string_view type, FieldCursor& fields) {
  if (type != "ipv4" || report_.stated.ipv4 || !fields.has_next()) {
    return;
  }
  fields.Next();
  if (fields.has_next()) {
    report_.stated.ipv4 = StatedCount(fields.Next());
  }
}

// Of the lines whose field 1 is not the registry's word, only the version line counts: the
// format's version, the registry, a serial number, the count of records, and dates.
void RegistryLineLoader::AddOtherLine(std::string_view first, FieldCursor& fields) {
  if (!IsVersionNumber(first) || !fields.has_next() || fields.Next() != word_) {
    return;
  }
  ++report_.registry_lines;
  if (report_.stated.records || !fields.has_next()) {
    return;
  }
  fields.Next();
  if (fields.has_next()) {
    report_.stated.records = StatedCount(fields.Next());
  }
}

}  // namespace zorvik
