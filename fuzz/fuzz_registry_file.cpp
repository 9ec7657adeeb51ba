// Any bytes as each of the five registry files in turn, loaded into one table as a data folder
// would be, and the search index built over the rows. A file that holds no line of its
// registry fails its load and adds nothing, so the bytes give rows for each registry they name.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "checks.hpp"
#include "data/block_table.hpp"
#include "data/data_folder.hpp"
#include "data/registry_file.hpp"
#include "fuzz_file.hpp"
#include "lookup/block_index.hpp"

namespace {

using zorvik::fuzz::Require;

// One more than the highest IPv4 address, so it needs 64 bits; sums compared with it are made in
// 64 bits too.
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

// The 1 comes off the count before the addition, so a block that reaches the top of the space
// doesn't wrap: start 0xFFFFFF00 with count 256 ends at 0xFFFFFFFF, where start + count would give
// 0. This needs a count of at least 1, which CheckRows requires of each row before the index is
// checked.
bool Holds(const zorvik::AddressBlock& block, std::uint32_t address) {
  return block.start <= address && address <= block.start + (block.value - 1);
}

// Looks only at the rows from `first` on, those the latest load added, since `report` and
// `registry` describe that load alone.
void CheckRows(const zorvik::BlockTable& table, std::size_t first, const zorvik::FileReport& report,
               std::size_t registry) {
  for (std::size_t i = first; i < table.rows.size(); ++i) {
    const zorvik::AddressBlock& block = table.rows[i];
    Require(block.value >= 1 && block.value <= 2147483647U, "a count is 1 to 2^31 - 1");
    Require(std::uint64_t{block.start} + block.value <= kAddressSpace,
            "a block ends by 255.255.255.255");
    Require(block.registry == registry, "a row knows its registry");
    Require(block.line >= 1 && block.line <= report.lines, "a row knows its line");
    Require(block.cc < table.codes.size(), "a row's code is in the table");
    Require(table.DateOf(block).size() <= zorvik::BlockTable::kMaxDetail &&
                table.StatusOf(block).size() <= zorvik::BlockTable::kMaxDetail,
            "details are cut");
    Require(table.CodeOf(block).find_first_of("|\r\n") == std::string_view::npos,
            "a code is one field");
  }
}

// Empty fields are kept, so positions stay true: "a||b" gives "a", "" and "b", and "a|" gives "a"
// and "". An empty line gives no fields at all, not one empty field. The fields are views into the
// line and live no longer than its bytes.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  if (line.empty()) {
    return fields;
  }
  for (std::size_t bar = line.find('|'); bar != std::string_view::npos; bar = line.find('|')) {
    fields.push_back(line.substr(0, bar));
    line.remove_prefix(bar + 1);
  }
  fields.push_back(line);
  return fields;
}

// The comparison is exact, case included. A "*" in field 2 rules a line out, so
// "word|*|ipv4|*|12|summary" is no record, while "word|ZZ|ipv4" already is one with just three
// fields; CheckAgainstFields asks for five once a row was made of the line.
bool IsRecordOf(const std::vector<std::string_view>& fields, std::string_view word,
                std::string_view type = "ipv4") {
  return fields.size() >= 3 && fields[0] == word && fields[1] != "*" && fields[2] == type;
}

bool IsAnyRecordOf(const std::vector<std::string_view>& fields, std::string_view word) {
  return IsRecordOf(fields, word, "ipv4") || IsRecordOf(fields, word, "ipv6") ||
         IsRecordOf(fields, word, "asn");
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// std::from_chars takes no sign or leading blanks for an unsigned number and stops at the first
// other character, so the end must be reached: "12x" gives nothing. A number past 64 bits gives
// nothing either, while leading zeros pass: "007" is 7.
std::optional<std::uint64_t> Decimal(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return number;
}

// Four octets of 0 to 255, one to three digits each, between three dots.
std::optional<std::uint32_t> DottedAddress(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    // The last octet takes all that is left, so a fourth dot lands in it and fails Decimal.
    const std::size_t dot = part < 3 ? text.find('.') : text.size();
    const std::string_view octet = text.substr(0, dot);
    const auto number = Decimal(octet);
    // A missing dot has to return here, before the step below would add 1 to npos.
    if (dot == std::string_view::npos || octet.size() > 3 || !number || *number > 255) {
      return std::nullopt;
    }
    address = (address << 8) | static_cast<std::uint32_t>(*number);
    text.remove_prefix(part < 3 ? dot + 1 : text.size());
  }
  return address;
}

// The lines of the input read the plain way, and which of them decoding leaves as they are
// (ASCII, or UTF-8 after a byte-order mark): those can be read by fields here.
struct PlainLines {
  explicit PlainLines(std::string_view bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Set before the lines are tested, since AsIs reads it. The mark is cut off before splitting,
    // or it would stick to field 1 of the first line and hide the registry's word.
    utf8 = bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    lines = zorvik::fuzz::ReferenceLines(utf8 ? bytes.substr(kByteOrderMark.size()) : bytes);
    all_as_is = std::all_of(lines.begin(), lines.end(),
                            [this](std::string_view line) { return AsIs(line); });
  }

  [[nodiscard]] bool AsIs(std::string_view line) const {
    return IsAscii(line) || (utf8 && zorvik::fuzz::IsValidUtf8(line));
  }
  // Counts IPv4, IPv6 and AS-number records together, and a repeated line each time it occurs.
  [[nodiscard]] std::size_t RecordsOf(std::string_view word) const {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [word](std::string_view line) { return IsAnyRecordOf(Fields(line), word); }));
  }
  // Whether some line has the word in field 1 or 2, as the registry's own lines do.
  [[nodiscard]] bool Name(std::string_view word) const {
    return std::any_of(lines.begin(), lines.end(), [word](std::string_view line) {
      const std::vector<std::string_view> fields = Fields(line);
      return (!fields.empty() && fields[0] == word) || (fields.size() >= 2 && fields[1] == word);
    });
  }

  std::vector<std::string_view> lines;
  bool utf8 = false;
  // Gates the checks that speak of the whole file: one line that decoding may change could add or
  // hide a record. It is true for a file without lines.
  bool all_as_is = false;
};

// Each row against a plain reading of its line by fields: the line is a record of the
// registry, and the row holds its code, start and count. When the whole file can be read so,
// each record is a row or a skip.
void CheckAgainstFields(const zorvik::BlockTable& table, std::size_t first,
                        const zorvik::FileReport& report, std::string_view word,
                        const PlainLines& plain) {
  for (std::size_t i = first; i < table.rows.size(); ++i) {
    const zorvik::AddressBlock& block = table.rows[i];
    // Rows number their lines from 1, the vector from 0.
    const std::string_view line = plain.lines[block.line - 1];
    // Decoding may have changed this line's bytes, so they can't be compared with what the row
    // holds.
    if (!plain.AsIs(line)) {
      continue;
    }
    const std::vector<std::string_view> fields = Fields(line);
    Require(IsRecordOf(fields, word),
            "a row's line has the registry's word, a field 2 other than *, and ipv4");
    Require(table.CodeOf(block) == fields[1], "a row's code is field 2 of its line");
    Require(fields.size() >= 5, "a row's line has five fields");
    // A count or start that the plain reading can't make out leaves that comparison out; only a
    // value it can read has to agree.
    const auto value = Decimal(fields[4]);
    Require(!value || *value == block.value, "a row's count is field 5 of its line");
    const auto start = DottedAddress(fields[3]);
    Require(!start || *start == block.start, "a row's start is field 4 of its line");
  }
  // The two lists hold different row types, so one generic lambda serves both. It walks each list
  // from its beginning, not from where this load began, hence the filter on the registry's word.
  const auto check_other_kind = [&](const auto& rows, std::string_view type) {
    for (const auto& block : rows) {
      if (zorvik::kRegistryFiles[block.registry].word != word) {
        continue;  // read from the same bytes as another registry's file
      }
      const std::string_view line = plain.lines[block.line - 1];
      if (plain.AsIs(line)) {
        const std::vector<std::string_view> fields = Fields(line);
        Require(IsRecordOf(fields, word, type) && table.CodeOf(block) == fields[1],
                "an IPv6 or AS-number row's line is a record of its kind, with its code");
      }
    }
  };
  check_other_kind(table.ipv6_rows, "ipv6");
  check_other_kind(table.asn_rows, "asn");
  if (plain.all_as_is) {
    // With three IPv4 rows, one IPv6 row, two AS-number rows and one skip, the plain count must be
    // seven: a record silently dropped or counted twice shows up here.
    Require(plain.RecordsOf(word) ==
                report.rows + report.ipv6_rows + report.asn_rows + report.skipped_count,
            "each record of the registry is a row or a skip");
  }
}

// A plain scan in table order, as the answer to hold the index search against. Where blocks
// overlap, the row loaded first wins.
std::optional<std::size_t> LowestRowHolding(const zorvik::BlockTable& table,
                                            std::uint32_t address) {
  for (std::size_t row = 0; row < table.rows.size(); ++row) {
    if (Holds(table.rows[row], address)) {
      return row;
    }
  }
  return std::nullopt;
}

// Counts the union of the blocks, so an address held by several rows counts once. Spans are
// half-open: [10, 20), [15, 30) and [16, 18) add 10, then 10 from 20 on, then nothing, for 20 in
// all.
std::uint64_t HeldAddressCount(const zorvik::BlockTable& table) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  for (const zorvik::AddressBlock& block : table.rows) {
    spans.emplace_back(block.start, std::uint64_t{block.start} + block.value);
  }
  // The sweep needs ascending starts: with [20, 30) taken before [10, 15), the second would lie
  // below `covered_to` and be lost.
  std::sort(spans.begin(), spans.end());
  std::uint64_t held = 0;
  std::uint64_t covered_to = 0;
  for (const auto& [begin, end] : spans) {
    const std::uint64_t from = std::max(begin, covered_to);
    // Skips a span that is already covered, which would otherwise underflow the unsigned
    // difference and move `covered_to` back.
    if (end > from) {
      held += end - from;
      covered_to = end;
    }
  }
  return held;
}

// Compares the index with the slow scans above. `bytes` serves only to pick one more address to
// try.
void CheckIndex(const zorvik::BlockTable& table, std::string_view bytes) {
  const zorvik::BlockIndex index = zorvik::BuildBlockIndex(table.rows);
  // Holds for a table without rows too: even then there must be a range that starts at 0.
  Require(!index.ranges.empty() && index.ranges.front().start == 0, "ranges start at 0");
  for (std::size_t i = 1; i < index.ranges.size(); ++i) {
    Require(index.ranges[i - 1].start < index.ranges[i].start, "ranges ascend");
    // Two neighbours with the same row should have been one range.
    Require(index.ranges[i - 1].row != index.ranges[i].row, "neighbouring ranges differ");
  }
  Require(zorvik::UnheldAddressCount(index) == kAddressSpace - HeldAddressCount(table),
          "unheld addresses are counted exactly");

  // Each block's edges and their neighbours, the ends of the space, and an address of the input.
  std::vector<std::uint32_t> probes = {0, UINT32_MAX};
  if (bytes.size() >= 4) {
    std::uint32_t address = 0;
    // Copied in the machine's own byte order, since any address will do as a probe.
    std::memcpy(&address, bytes.data(), sizeof address);
    probes.push_back(address);
  }
  for (const zorvik::AddressBlock& block : table.rows) {
    const std::uint32_t last = block.start + (block.value - 1);
    probes.insert(probes.end(), {block.start, last, block.start - 1, last + 1});
  }
  // Each probe scans the rows, and each row adds four probes, so the time grows with the square of
  // the row count.
  for (const std::uint32_t address : probes) {
    const auto found = zorvik::FindBlock(index, address);
    const auto expected = LowestRowHolding(table, address);
    // Both are optional, so this also requires that the search finds nothing where no row holds
    // the address.
    Require(found == expected, "the search finds the lowest row that holds the address");
    if (found) {
      Require(Holds(table.rows[*found], address), "the found block holds the address");
      Require(zorvik::FindOwner(index, address).cc == table.rows[*found].cc,
              "a range keeps its owner's code");
    }
  }
}

// Compares what the three row types have in common; the count or prefix length differs by type and
// is left to SameRows. Lists of different length are unequal.
template <typename Rows>
bool SameBlocks(const Rows& a, const Rows& b) {
  using Block = typename Rows::value_type;
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Block& x, const Block& y) {
    return x.cc == y.cc && x.start == y.start && x.line == y.line && x.registry == y.registry &&
           x.date == y.date && x.status == y.status;
  });
}

bool SameRows(const zorvik::BlockTable& a, const zorvik::BlockTable& b) {
  // `cc` is an index into `codes`, so equal indexes mean equal codes only if the lists match in
  // order as well. SameBlocks also settles that the sizes are equal, which lets the loops below
  // index `b` by the size of `a`.
  if (a.codes != b.codes || a.details != b.details || !SameBlocks(a.rows, b.rows) ||
      !SameBlocks(a.ipv6_rows, b.ipv6_rows) || !SameBlocks(a.asn_rows, b.asn_rows)) {
    return false;
  }
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    if (a.rows[i].value != b.rows[i].value) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.ipv6_rows.size(); ++i) {
    if (a.ipv6_rows[i].prefix_length != b.ipv6_rows[i].prefix_length) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.asn_rows.size(); ++i) {
    if (a.asn_rows[i].value != b.asn_rows[i].value) {
      return false;
    }
  }
  return true;
}

bool SameReport(const zorvik::FileReport& a, const zorvik::FileReport& b) {
  // The sizes of `skipped` are compared here, before the loop indexes both lists.
  if (a.lines != b.lines || a.rows != b.rows || a.skipped_count != b.skipped_count ||
      a.first_line != b.first_line || a.skipped.size() != b.skipped.size() ||
      a.registry_lines != b.registry_lines || a.records != b.records ||
      a.ipv4_records != b.ipv4_records || a.stated.records != b.stated.records ||
      a.stated.ipv4 != b.stated.ipv4) {
    return false;
  }
  for (std::size_t i = 0; i < a.skipped.size(); ++i) {
    if (a.skipped[i].line != b.skipped[i].line || a.skipped[i].reason != b.skipped[i].reason) {
      return false;
    }
  }
  return true;
}

// Loaded in small pieces on several threads, the file gives what it gives in one piece.
void CheckPieces(const zorvik::fuzz::FuzzFile& file, std::string_view bytes) {
  // The input picks its own setup: the last byte the registry, the first the piece size. A
  // negative char becomes a std::size_t before the remainder, so the index stays in range.
  const std::size_t registry = bytes.empty() ? 0 : bytes.back() % zorvik::kRegistryFiles.size();
  // From 1 to 64 and never 0: a first byte of 'a' (97) gives 1 + 33 = 34. Pieces this small can
  // end in the middle of a line.
  const std::size_t piece_size = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 64;
  zorvik::BlockTable whole;
  const auto whole_report =
      zorvik::LoadRegistryFile(file.path(), registry, whole, {std::size_t{1} << 30, 1});
  zorvik::BlockTable pieces;
  const auto pieces_report =
      zorvik::LoadRegistryFile(file.path(), registry, pieces, {piece_size, 3});
  // Comes before either report is opened, so that below both hold a value or both an error.
  Require(whole_report.has_value() == pieces_report.has_value(),
          "pieces load where one piece loads");
  if (!whole_report) {
    Require(whole_report.error().reason == pieces_report.error().reason,
            "pieces fail as one piece fails");
    return;
  }
  Require(SameRows(whole, pieces), "pieces give the rows of one piece");
  Require(SameReport(*whole_report, *pieces_report), "pieces give the report of one piece");
}

}  // namespace

// One table takes all the loads, so rows of several registries can overlap in it, as the index
// check needs. `plain` and the file are made from the same bytes, which lets each load be compared
// with the plain reading.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const PlainLines plain(bytes);
  const zorvik::fuzz::FuzzFile file(bytes);
  zorvik::BlockTable table;
  for (std::size_t registry = 0; registry < zorvik::kRegistryFiles.size(); ++registry) {
    const std::string_view word = zorvik::kRegistryFiles[registry].word;
    // Marks where this load's rows will start, for the checks that must leave earlier registries'
    // rows alone.
    const std::size_t rows_before = table.rows.size();
    const auto report = zorvik::LoadRegistryFile(file.path(), registry, table);
    if (!report) {
      Require(table.rows.size() == rows_before, "a failed load adds no rows");
      // A failure is right only if the plain reading finds no record; the check after a successful
      // load covers the other direction.
      Require(!plain.all_as_is || plain.RecordsOf(word) == 0,
              "a file with a record of its registry loads");
      continue;
    }
    Require(!plain.all_as_is || plain.Name(word),
            "a file whose lines never name its registry fails the load");
    Require(report->lines == plain.lines.size(), "every line is counted");
    Require(report->rows <= report->lines, "no more rows than lines");
    Require(report->rows == table.rows.size() - rows_before, "the report counts the rows");
    Require(report->rows + report->skipped_count <= report->lines, "a skip is a line, not a row");
    CheckAgainstFields(table, rows_before, *report, word, plain);
    CheckRows(table, rows_before, *report, registry);
  }
  // Runs after the last load, over the rows of all registries together.
  CheckIndex(table, bytes);
  CheckPieces(file, bytes);
  return 0;
}
