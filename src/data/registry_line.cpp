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

// Remembers the last few statuses seen, with their own copies of the texts: a file uses only
// a handful, and the same one for long runs of lines.
class DetailCache {
 public:
  explicit DetailCache(BlockTable& table) : table_(table) {}

  std::uint32_t IdOf(std::string_view text) {
    text = text.substr(0, BlockTable::kMaxDetail);
    if (last_ != nullptr && last_->Holds(text)) {
      return last_->id;
    }
    for (Entry& entry : recent_) {
      if (entry.Holds(text)) {
        last_ = &entry;
        return entry.id;
      }
    }
    const std::uint32_t id = table_.IdOfDetail(text);
    if (text.size() <= kKeptSize) {
      Entry& entry = recent_[next_++ % recent_.size()];
      std::copy(text.begin(), text.end(), entry.text.begin());
      entry.size = text.size();
      entry.id = id;
      last_ = &entry;
    }
    return id;
  }

  void Keep(const RecordFields& record, AddressBlock& block) {
    const auto date = DateNumber(record.date);
    block.date = date ? BlockTable::kDateNumber | *date : IdOf(record.date);
    block.status = IdOf(record.status);
  }

 private:
  static constexpr std::size_t kKeptSize = 24;  // longer texts are rare and go to the table

  struct Entry {
    std::array<char, kKeptSize> text{};
    std::size_t size = kKeptSize + 1;  // matches no text while unused
    std::uint32_t id = 0;

    [[nodiscard]] bool Holds(std::string_view other) const {
      return size <= kKeptSize && SameShortText(std::string_view(text.data(), size), other);
    }
  };

  BlockTable& table_;
  std::array<Entry, 8> recent_{};
  Entry* last_ = nullptr;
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
  if (!AddCommonShape(line, line_number)) {
    AddByFields(line, line_number);
  }
}

// Takes the lines that make up nearly all of a file in one pass over their bytes: lines of
// other registries and record types, summary lines, and records of the form
// `registry|CC|ipv4|a.b.c.d|digits|YYYYMMDD|status...` that become a row. Says false,
// having changed nothing, for any other line, which then goes to the reading by fields; so
// anything unusual, errors included, is read one way only.
bool RegistryLineLoader::AddCommonShape(std::string_view line, std::size_t line_number) {
  const std::size_t word_size = word_.size();
  if (line.size() <= word_size || line[word_size] != '|' ||
      !SameShortText(line.substr(0, word_size), word_)) {
    return true;  // field 1 is not the registry's word
  }
  const char* p = line.data() + word_size + 1;
  const char* const end = line.data() + line.size();
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };

  // Fields 2 and 3: a code of two characters and "ipv4", or a summary line's "*".
  if (end - p >= 2 && p[0] == '*' && p[1] == '|') {
    return true;
  }
  if (end - p < 8 || p[2] != '|') {
    return false;
  }
  if (!SameShortText(std::string_view(p + 3, 4), "ipv4")) {
    return true;  // another record type
  }
  if (p[7] != '|') {
    return false;
  }
  const std::string_view cc(p, 2);
  p += 8;

  // Field 4: four parts of one to three digits, each at most 255.
  std::uint32_t start = 0;
  for (int part = 0; part < 4; ++part) {
    const char* const digits = p;
    std::uint32_t octet = 0;
    while (p != end && p - digits < 3 && is_digit(*p)) {
      octet = octet * 10 + static_cast<std::uint32_t>(*p - '0');
      ++p;
    }
    if (p == digits || octet > 255 || p == end || *p != (part < 3 ? '.' : '|')) {
      return false;
    }
    start = (start << 8) | octet;
    ++p;
  }

  // Field 5: one to ten digits, a value that fits.
  const char* const digits = p;
  std::uint64_t value = 0;
  while (p != end && p - digits < 10 && is_digit(*p)) {
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    ++p;
  }
  if (p == digits || p == end || *p != '|' || value == 0 || value > kLargestValue ||
      start + value > kAddressSpace) {
    return false;
  }
  ++p;

  // Field 6: eight digits; field 7, if any, is the rest up to the next separator.
  if (end - p < 8) {
    return false;
  }
  std::uint32_t date = 0;
  for (int i = 0; i < 8; ++i) {
    if (!is_digit(p[i])) {
      return false;
    }
    date = date * 10 + static_cast<std::uint32_t>(p[i] - '0');
  }
  p += 8;
  std::string_view status;
  if (p != end) {
    if (*p != '|') {
      return false;
    }
    const char* const status_begin = ++p;
    while (p != end && *p != '|') {
      ++p;
    }
    status = std::string_view(status_begin, static_cast<std::size_t>(p - status_begin));
  }

  AddressBlock block;
  block.cc = caches_->codes.IdOf(cc);
  block.start = start;
  block.value = static_cast<std::uint32_t>(value);
  block.line = static_cast<std::uint32_t>(line_number);
  block.registry = registry_;
  block.date = BlockTable::kDateNumber | date;
  block.status = caches_->details.IdOf(status);
  table_.rows.push_back(block);
  ++report_.rows;
  return true;
}

void RegistryLineLoader::AddByFields(std::string_view line, std::size_t line_number) {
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
