#include "data/registry_line.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "data/data_folder.hpp"
#include "data/fields.hpp"
#include "lookup/dotted_address.hpp"

namespace zorvik {
namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::uint32_t kLargestValue = 2147483647;

// Field 5: decimal digits alone, 1 to 2^31 - 1.
Expected<std::uint32_t, std::string> ParseValue(std::string_view text) {
  if (text.empty()) {
    return std::string("value is not decimal digits");
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::string("value is not decimal digits");
    }
    value =
        std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), kAddressSpace);
  }
  if (value == 0) {
    return std::string("value is 0");
  }
  if (value > kLargestValue) {
    return std::string("value is above 2147483647");
  }
  return static_cast<std::uint32_t>(value);
}

// The block that fields 4 and 5 describe, or why they cannot be one.
Expected<AddressBlock, std::string> ParseBlock(std::string_view start_text,
                                               std::string_view value_text) {
  const auto start = ParseDottedAddress(start_text);
  if (!start) {
    return "start is not an address: " + Describe(start.error());
  }
  const auto value = ParseValue(value_text);
  if (!value) {
    return value.error();
  }
  if (std::uint64_t{*start} + *value > kAddressSpace) {
    return std::string("block runs past 255.255.255.255");
  }
  AddressBlock block;
  block.start = *start;
  block.value = *value;
  return block;
}

// The fields of a line that is one of this registry's IPv4 records, or nothing for any other
// line (version, summary and comment lines, other record types, other registries' lines).
struct RecordFields {
  std::string_view cc;
  std::string_view start;
  std::string_view value;
  std::string_view date;
  std::string_view status;
  bool complete = false;  // at least five fields
};

// Equality of short texts without a library call, which costs more than the comparison here.
bool SameShortText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

// Fills `record` and says yes when the line is one of this registry's IPv4 records.
bool AcceptedRecord(std::string_view line, std::string_view word, RecordFields& record) {
  FieldCursor fields(line, '|');
  if (!fields.has_next() || !SameShortText(fields.Next(), word) || !fields.has_next()) {
    return false;
  }
  record.cc = fields.Next();
  if (!fields.has_next() || SameShortText(record.cc, "*") ||
      !SameShortText(fields.Next(), "ipv4")) {
    return false;
  }
  record.complete = false;
  if (fields.has_next()) {
    record.start = fields.Next();
    if (fields.has_next()) {
      record.value = fields.Next();
      record.complete = true;
      record.date = fields.has_next() ? fields.Next() : std::string_view{};
      record.status = fields.has_next() ? fields.Next() : std::string_view{};
    }
  }
  return true;
}

// A date of exactly eight digits as its number, kept in the row without any lookup.
std::optional<std::uint32_t> DateNumber(std::string_view date) {
  if (date.size() != 8) {
    return std::nullopt;
  }
  std::uint32_t number = 0;
  for (const char c : date) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return number;
}

// Remembers the last few statuses seen: a file uses only a handful.
class DetailCache {
 public:
  explicit DetailCache(BlockTable& table) : table_(table) {}

  std::uint32_t IdOf(std::string_view text) {
    text = text.substr(0, BlockTable::kMaxDetail);
    for (const std::uint32_t id : recent_) {
      if (id != kNone && SameShortText(table_.details[id], text)) {
        return id;
      }
    }
    const std::uint32_t id = table_.IdOfDetail(text);
    recent_[next_++ % recent_.size()] = id;
    return id;
  }

  void Keep(const RecordFields& record, AddressBlock& block) {
    const auto date = DateNumber(record.date);
    block.date = date ? BlockTable::kDateNumber | *date : IdOf(record.date);
    block.status = IdOf(record.status);
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  BlockTable& table_;
  std::array<std::uint32_t, 8> recent_{kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
  std::size_t next_ = 0;
};

// Remembers the ids of two-letter upper-case codes, nearly all codes in practice, so that most
// rows need no hashing.
class CodeCache {
 public:
  explicit CodeCache(BlockTable& table) : table_(table) { ids_.fill(kUnknown); }

  CodeId IdOf(std::string_view code) {
    if (code.size() != 2 || !IsUpper(code[0]) || !IsUpper(code[1])) {
      return table_.IdOfCode(code);
    }
    CodeId& id = ids_[static_cast<std::size_t>((code[0] - 'A') * 26 + (code[1] - 'A'))];
    if (id == kUnknown) {
      id = table_.IdOfCode(code);
    }
    return id;
  }

 private:
  static bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
  static constexpr CodeId kUnknown = UINT32_MAX;

  BlockTable& table_;
  std::array<CodeId, 26 * 26> ids_{};
};

}  // namespace

struct RegistryLineLoader::Caches {
  explicit Caches(BlockTable& table) : codes(table), details(table) {}
  CodeCache codes;
  DetailCache details;
};

RegistryLineLoader::RegistryLineLoader(std::size_t registry, BlockTable& table, FileReport& report)
    : word_(kRegistryFiles.at(registry).word),
      registry_(static_cast<std::uint8_t>(registry)),
      table_(table),
      report_(report),
      caches_(std::make_unique<Caches>(table)) {}

RegistryLineLoader::~RegistryLineLoader() = default;

void RegistryLineLoader::Add(std::string_view line, std::size_t line_number) {
  RecordFields record;
  if (!AcceptedRecord(line, word_, record)) {
    return;
  }
  if (!record.complete) {
    report_.Skip(line_number, "fewer than five fields");
    return;
  }
  auto block = ParseBlock(record.start, record.value);
  if (!block) {
    report_.Skip(line_number, block.error());
    return;
  }
  block->cc = caches_->codes.IdOf(record.cc);
  block->line = static_cast<std::uint32_t>(line_number);
  block->registry = registry_;
  caches_->details.Keep(record, *block);
  table_.rows.push_back(*block);
  ++report_.rows;
}

}  // namespace zorvik
