#include "data/registry_line.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/byte_words.hpp"
#include "base/dotted_address.hpp"
#include "base/fields.hpp"
#include "data/data_folder.hpp"

namespace zorvik {
namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::uint32_t kLargestValue = 2147483647;
constexpr std::uint32_t kIpv4Word = 'i' | ('p' << 8) | ('v' << 16) | (std::uint32_t{'4'} << 24);

// Field 5: decimal digits alone, 1 to 2^31 - 1.
Expected<std::uint32_t, std::string> ParseValue(std::string_view text) {
  if (text.empty()) {
    return Unexpected(std::string("value is not decimal digits"));
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return Unexpected(std::string("value is not decimal digits"));
    }
    value =
        std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), kAddressSpace);
  }
  if (value == 0) {
    return Unexpected(std::string("value is 0"));
  }
  if (value > kLargestValue) {
    return Unexpected(std::string("value is above 2147483647"));
  }
  return static_cast<std::uint32_t>(value);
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

// The bytes from `at` to `end`, at most eight, as a word with zero above them; the eight
// bytes before `end` must be readable.
std::uint64_t WordBefore(const char* at, const char* end) {
  std::uint64_t word = 0;
  std::memcpy(&word, end - 8, sizeof word);
  const auto missing = static_cast<unsigned>(8 - (end - at));
  return (word >> (4 * missing)) >> (4 * missing);  // two shifts, as eight missing bytes leave 0
}

// Remembers the last few statuses seen, with their own copies of the texts: a file uses only
// a handful, and the same one for long runs of lines.
class DetailCache {
 public:
  static constexpr std::size_t kKeptSize = 16;  // longer texts are rare and go to the table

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
    return Remember(text);
  }

  // The same for a text of at most kKeptSize bytes given also as two words, the bytes past
  // its end zero, so that the usual case compares words, not bytes.
  std::uint32_t IdOf(std::string_view text, std::uint64_t low, std::uint64_t high) {
    if (last_ != nullptr && last_->Holds(text.size(), low, high)) {
      return last_->id;
    }
    for (Entry& entry : recent_) {
      if (entry.Holds(text.size(), low, high)) {
        last_ = &entry;
        return entry.id;
      }
    }
    return Remember(text);
  }

  void Keep(const RecordFields& record, AddressBlock& block) {
    const auto date = DateNumber(record.date);
    block.date = date ? BlockTable::kDateNumber | *date : IdOf(record.date);
    block.status = IdOf(record.status);
  }

 private:
  struct Entry {
    std::array<char, kKeptSize> text{};  // zero past its size
    std::size_t size = kKeptSize + 1;    // matches no text while unused
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint32_t id = 0;

    [[nodiscard]] bool Holds(std::string_view other) const {
      return size <= kKeptSize && SameShortText(std::string_view(text.data(), size), other);
    }
    [[nodiscard]] bool Holds(std::size_t other_size, std::uint64_t other_low,
                             std::uint64_t other_high) const {
      return size == other_size && low == other_low && high == other_high;
    }
  };

  std::uint32_t Remember(std::string_view text) {
    const std::uint32_t id = table_.IdOfDetail(text);
    if (text.size() <= kKeptSize) {
      Entry& entry = recent_[next_++ % recent_.size()];
      entry.text.fill(0);
      std::copy(text.begin(), text.end(), entry.text.begin());
      entry.size = text.size();
      std::memcpy(&entry.low, entry.text.data(), 8);
      std::memcpy(&entry.high, entry.text.data() + 8, 8);
      entry.id = id;
      last_ = &entry;
    }
    return id;
  }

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
    CodeId& id = ids_[(static_cast<std::size_t>(code[0] - 'A') * 26) +
                      static_cast<std::size_t>(code[1] - 'A')];
    if (id == kUnknown) {
      id = table_.IdOfCode(code);
    }
    return id;
  }

 private:
  static bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
  static constexpr CodeId kUnknown = UINT32_MAX;

  BlockTable& table_;
  std::array<CodeId, std::size_t{26} * 26> ids_{};
};

// Bit i set for each separator at `bytes[i]`, for the first `size` bytes, 16 to 64. The blocks
// read overlap at the end rather than pass it, so that no byte past them is read and the loop
// does not depend on the size.
std::uint64_t SeparatorBits(const char* bytes, std::size_t size) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  const __m128i separator = _mm_set1_epi8('|');
  for (std::size_t i = 0; i < 64; i += 16) {
    const std::size_t at = std::min(i, size - 16);
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, separator)));
    bits |= std::uint64_t{hits} << at;
  }
#else
  for (std::size_t i = 0; i < 64; i += 8) {
    const std::size_t at = std::min(i, size - 8);
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + at, sizeof word);
    bits |= std::uint64_t{byte_words::ByteBits(byte_words::EqualBytes(word, '|'))} << at;
  }
#endif
  return bits;
}

// Eight digit characters, in a word as memory holds them, as their number.
std::uint32_t EightDigitsValue(std::uint64_t word) {
  word -= byte_words::EveryByte('0');
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFULL;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFULL;
  return static_cast<std::uint32_t>((word * 10000 + (word >> 32)) & 0xFFFFFFFFULL);
}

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
      caches_(std::make_unique<Caches>(table)) {
  SetPrefix();
}

RegistryLineLoader::~RegistryLineLoader() = default;

void RegistryLineLoader::SetPrefix() {
  const std::size_t size = std::min<std::size_t>(word_.size() + 1, 8);
  std::array<char, 8> bytes{};
  std::copy_n(word_.begin(), size - 1, bytes.begin());
  bytes[size - 1] = '|';
  std::memcpy(&prefix_, bytes.data(), sizeof prefix_);
  prefix_mask_ = size == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
}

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
  if constexpr (std::endian::native != std::endian::little) {
    return false;  // the word tests below assume the bytes' order
  }
  // Field 1 and its separator, at most eight bytes, compared as a word.
  const std::size_t word_size = word_.size();
  if (line.size() < 8 || word_size >= 8) {
    if (line.size() <= word_size || line[word_size] != '|' ||
        !SameShortText(line.substr(0, word_size), word_)) {
      return true;  // field 1 is not the registry's word
    }
  } else {
    std::uint64_t first = 0;
    std::memcpy(&first, line.data(), sizeof first);
    if ((first & prefix_mask_) != prefix_) {
      return true;  // field 1 is not the registry's word
    }
  }
  const char* p = line.data() + word_size + 1;
  const char* const end = line.data() + line.size();

  // Fields 2 and 3: a code of two characters and "ipv4", or a summary line's "*".
  if (end - p >= 2 && p[0] == '*' && p[1] == '|') {
    return true;
  }
  if (end - p < 8 || p[2] != '|') {
    return false;
  }
  std::uint32_t type = 0;
  std::memcpy(&type, p + 3, sizeof type);
  if (type != kIpv4Word) {
    return true;  // another record type
  }
  if (p[7] != '|') {
    return false;
  }
  const std::string_view cc(p, 2);
  p += 8;

  // The separators among the next 64 bytes mark the ends of fields 4 to 7.
  const std::size_t rest = static_cast<std::size_t>(end - p);
  constexpr std::size_t kShortestRest = 18;  // "0.0.0.0|1|20260213"
  if (rest < kShortestRest) {
    return false;
  }
  constexpr std::size_t kSeen = 64;
  std::uint64_t separators = SeparatorBits(p, std::min(rest, kSeen));
  const bool whole = rest <= kSeen;
  const auto next_end = [&](std::size_t& at) {
    if (separators == 0) {
      at = rest;
      return whole;
    }
    at = static_cast<std::size_t>(std::countr_zero(separators));
    separators &= separators - 1;
    return true;
  };
  std::size_t start_end = 0;
  std::size_t value_end = 0;
  std::size_t date_end = 0;
  if (!next_end(start_end) || !next_end(value_end) || value_end == rest || !next_end(date_end) ||
      date_end != value_end + 9) {
    return false;
  }

  // Field 4 in its plain form; any other form goes to the reading by fields.
  const auto start = ParsePlainDottedAddress(std::string_view(p, start_end));
  if (!start) {
    return false;
  }
  // Field 5: one to ten digits, a value that fits. Up to eight, as nearly all are, are read
  // as one word, with '0's in front of them: the eight bytes before the field's end are in
  // the line.
  const std::size_t value_size = value_end - start_end - 1;
  if (value_size == 0 || value_size > 10) {
    return false;
  }
  std::uint64_t value = 0;
  if (value_size <= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + value_end - 8, sizeof word);
    const std::uint64_t kept = (~std::uint64_t{0} << (4 * (8 - value_size)))
                               << (4 * (8 - value_size));
    word = (word & kept) | (byte_words::EveryByte('0') & ~kept);
    if (byte_words::DigitBytes(word) != byte_words::kHigh) {
      return false;
    }
    value = EightDigitsValue(word);
  } else {
    for (const char c : std::string_view(p + start_end + 1, value_size)) {
      if (c < '0' || c > '9') {
        return false;
      }
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
  }
  if (value == 0 || value > kLargestValue || *start + value > kAddressSpace) {
    return false;
  }
  // Field 6: eight digits.
  std::uint64_t date = 0;
  std::memcpy(&date, p + value_end + 1, sizeof date);
  if (byte_words::DigitBytes(date) != byte_words::kHigh) {
    return false;
  }
  // Field 7, if any: up to the next separator.
  std::size_t status_begin = rest;
  std::size_t status_end = rest;
  if (date_end != rest) {
    status_begin = date_end + 1;
    if (!next_end(status_end)) {
      return false;
    }
  }
  const std::string_view status(p + status_begin, status_end - status_begin);
  if (status.size() > DetailCache::kKeptSize) {
    return false;
  }
  // Both words end inside the line, which has more than eight bytes before field 7.
  const char* const status_cut = p + std::min(status_begin + 8, status_end);
  const std::uint64_t status_low = WordBefore(p + status_begin, status_cut);
  const std::uint64_t status_high = WordBefore(status_cut, p + status_end);

  // Every member given, so that the row is not first cleared.
  const AddressBlock block{.cc = caches_->codes.IdOf(cc),
                           .start = *start,
                           .value = static_cast<std::uint32_t>(value),
                           .line = static_cast<std::uint32_t>(line_number),
                           .registry = registry_,
                           .date = BlockTable::kDateNumber | EightDigitsValue(date),
                           .status = caches_->details.IdOf(status, status_low, status_high)};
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
