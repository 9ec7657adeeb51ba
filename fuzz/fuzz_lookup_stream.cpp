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
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/ipv6_text.hpp"
#include "base/utf8.hpp"
#include "checks.hpp"
#include "cli/chunk_answers.hpp"
#include "cli/input_text.hpp"
#include "cli/lookup_command.hpp"
#include "cli/query_text.hpp"
#include "data/data_folder.hpp"
#include "fuzz_file.hpp"
#include "lookup/partition_pieces.hpp"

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
      "apnic|JP|ipv4|10.0.4.0|768|20200101|assigned\n"
      "apnic|JP|ipv6|2001:200::|35|19990813|allocated\n"
      "apnic|QQ|ipv6|2001:200:100::|48|20200101|assigned\n"
      "apnic|JP|asn|2497|32|20020405|allocated\n",
      "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated\r\n"
      "arin|US|ipv4|255.255.255.255|1|19921201|reserved\r\n",
      "lacnic|ZZ|ipv4|0.0.0.0|256||available\n"
      "lacnic|ZZ|ipv6|::|128||available\n"
      "lacnic|US|asn|4294967295|1|20200101|allocated\n",
      "ripencc|EU|ipv4|8.8.8.0|256|20000101|allocated\n",
  };
  // mkdtemp writes the folder's name over the X characters, so this must be an array that can be
  // changed, not a pointer to a literal.
  char pattern[] = "/tmp/zorvik-fuzz-XXXXXX";
  const char* made = mkdtemp(pattern);
  Require(made != nullptr, "a temporary folder can be made");
  const std::filesystem::path folder(made);
  const auto write = [&](std::string_view name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so each file is complete
    // before the database is loaded.
    std::ofstream(folder / name, std::ios::binary) << bytes;
  };
  write(zorvik::kCountryFileName, countries);
  for (std::size_t i = 0; i < zorvik::kRegistryFiles.size(); ++i) {
    write(zorvik::kRegistryFiles[i].file_name, registries[i]);
  }
  auto database = zorvik::LoadAddressDatabase(folder);
  // Removed before the result is checked, so that a failed load leaves no folder behind.
  std::filesystem::remove_all(folder);
  Require(database.has_value(), "the fixture loads");
  return std::move(database).value();
}

// The database is built on the first call and then shared by all later inputs, so the files are
// written and loaded once per process. It is const, so no input can change what the next one sees.
const zorvik::AddressDatabase& Fixture() {
  static const zorvik::AddressDatabase database = OpenFixture();
  return database;
}

// What the command reads a line as: a query, or why it is none. A line over kLongestInputLine
// bytes is never read by the address rules.
zorvik::Expected<zorvik::Query, zorvik::InputError> ReadLine(std::string_view line) {
  if (line.size() > zorvik::kLongestInputLine) {
    return zorvik::Unexpected(zorvik::InputError(zorvik::LineTooLong{}));
  }
  auto query = zorvik::ParseQuery(line);
  if (!query) {
    return zorvik::Unexpected(zorvik::InputError(std::move(query).error()));
  }
  return *query;
}

// No value means that the line is a query of some kind, which includes ranges and AS numbers as
// well as single addresses.
std::optional<zorvik::InputError> NotAnAddressReason(std::string_view line) {
  const auto query = ReadLine(line);
  return query ? std::nullopt : std::optional(query.error());
}

// The input as the command echoes it: a long line by its start only.
std::string_view Shown(std::string_view line) {
  return line.size() > zorvik::kLongestInputLine
             ? zorvik::Utf8Prefix(line, zorvik::kShownOfLongLine)
             : line;
}

// The input lines as the command reads them: cut at LF, one CR before it dropped.
std::vector<std::string_view> InputLines(std::string_view bytes) {
  // An LF at the end starts no further line: "a\n" gives one line, while "a\n\nb" gives three, the
  // second empty. Only one CR goes, so "a\r\r\n" keeps "a\r", and a CR that ends the bytes without
  // an LF goes too.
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
  // The loop below relies on this: with an LF at the very end, find always meets one, and end + 1
  // never starts from npos.
  Require(text.empty() || text.back() == '\n', "output ends with a line end");
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The lowest row of `rows` that holds `value`, by a plain scan, or kNoRow.
template <typename Rows, typename Value>
std::uint32_t LowestRowHolding(const Rows& rows, Value value) {
  // Rows are tried upwards, so the first match is the lowest row when several blocks overlap. The
  // scan uses no index, which makes it an independent measure of the indexes' answers.
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if constexpr (std::is_same_v<Value, zorvik::Ipv6Address>) {
      if (rows[row].start <= value && value <= rows[row].last()) {
        return static_cast<std::uint32_t>(row);
      }
    } else if (rows[row].start <= value && value <= rows[row].start + (rows[row].value - 1)) {
      return static_cast<std::uint32_t>(row);
    }
  }
  return zorvik::BlockIndex::kNoRow;
}

// The row that a plain scan finds for a single query, and the kind of its table.
std::pair<zorvik::RecordKind, std::uint32_t> ExpectedOwner(const zorvik::AddressDatabase& database,
                                                           const zorvik::Query& query) {
  // The query must be a single address or number: a range would make the std::get at the end
  // throw. The rows are those of the loaded tables, so the database must have them, as the fixture
  // does.
  const zorvik::BlockTable& blocks = database.loaded->blocks;
  if (const auto* ipv6 = std::get_if<zorvik::Ipv6Query>(&query.value)) {
    return {zorvik::RecordKind::kIpv6, LowestRowHolding(blocks.ipv6_rows, ipv6->address)};
  }
  if (const auto* number = std::get_if<zorvik::AsNumberQuery>(&query.value)) {
    return {zorvik::RecordKind::kAsn, LowestRowHolding(blocks.asn_rows, number->number)};
  }
  return {zorvik::RecordKind::kIpv4,
          LowestRowHolding(blocks.rows, std::get<zorvik::Ipv4Query>(query.value).address)};
}

// How many output lines an input gives: one, or one for each piece of a range.
std::size_t LinesOf(const zorvik::AddressDatabase& database, std::string_view input) {
  // A line that cannot be read still gives one output line, which keeps the output in step with
  // the input.
  const auto query = ReadLine(input);
  if (!query) {
    return 1;
  }
  if (const auto* range = std::get_if<zorvik::Ipv4RangeQuery>(&query->value)) {
    // The number of pieces is taken from the index, not from a scan. Who owns each piece is
    // checked apart from it, in ExpectedCodeOfPiece.
    return zorvik::PiecesOf(database.index, range->first, range->last).size();
  }
  if (const auto* range = std::get_if<zorvik::Ipv6RangeQuery>(&query->value)) {
    return zorvik::PiecesOf(database.ipv6_index, range->first, range->last).size();
  }
  return 1;
}

// What one run of the command gave. The texts are copies, because the buffers they come from are
// freed before Run returns.
struct Captured {
  int status;
  std::string out;
  std::string err;
};

// Runs the command's stream loop on the input as a real file with its own descriptor, with output
// and messages caught in memory. The defaults are two threads and the usual chunks.
Captured Run(std::string_view input, zorvik::OutputFormat format, unsigned threads = 2,
             zorvik::StreamChunks chunks = {}) {
  zorvik::fuzz::FuzzFile in(input);
  char* out_text = nullptr;
  std::size_t out_size = 0;
  char* err_text = nullptr;
  std::size_t err_size = 0;
  std::FILE* out = open_memstream(&out_text, &out_size);
  std::FILE* err = open_memstream(&err_text, &err_size);
  const int status =
      zorvik::LookUpStream(Fixture(), in.stream(), {out, err, format}, threads, chunks);
  // open_memstream brings the text pointers and sizes up to date on a flush or close, so both
  // streams are closed before these are read. The buffers then belong to the caller and are freed
  // below.
  std::fclose(out);
  std::fclose(err);
  Captured captured{status, std::string(out_text, out_size), std::string(err_text, err_size)};
  std::free(out_text);
  std::free(err_text);
  return captured;
}

// Gives one field more than there are tabs, empty ones included: "a\t\tb" has three, and an empty
// line has one empty field. A tab left unescaped in an input would thus show up as a wrong column
// count in CheckAnswer.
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

// Takes lowercase digits only, as escapes are expected in one spelling: f gives 15, and F fails.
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
    // Checked before the escapes are looked at, so it holds for every byte outside them. Bytes of
    // 0x80 and above pass, since names and inputs may hold UTF-8.
    Require(byte >= 0x20 && byte != 0x7f, "a field holds no control byte as it is");
    if (field[i] != '\\') {
      text += field[i];
      continue;
    }
    Require(i + 1 < field.size(), "a backslash starts an escape");
    // Steps onto the letter after the backslash, so the digits of \x are at i + 1 and i + 2. For
    // \x41 they give 4 * 16 + 1 = 65; adding 2 then leaves i on the last digit, and the loop's own
    // step moves past it.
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

// The code of a row in the table that its kind names. The row number means nothing without the
// kind, since each of the three tables counts from 0.
std::string_view CodeOfRow(const zorvik::BlockTable& blocks, zorvik::RecordKind kind,
                           std::uint32_t row) {
  // Must come before the lookups, because kNoRow is no place in a table. The empty code is also
  // what a row without a country gives, so the two cases look alike to the caller.
  if (row == zorvik::BlockIndex::kNoRow) {
    return {};
  }
  switch (kind) {
    case zorvik::RecordKind::kIpv6:
      return blocks.CodeOf(blocks.ipv6_rows[row]);
    case zorvik::RecordKind::kAsn:
      return blocks.CodeOf(blocks.asn_rows[row]);
    case zorvik::RecordKind::kIpv4:
      break;
  }
  return blocks.CodeOf(blocks.rows[row]);
}

// The owner that a plain scan finds for a piece of a range, from its first address as the
// plain output writes it.
std::string_view ExpectedCodeOfPiece(const zorvik::AddressDatabase& database,
                                     std::string_view first) {
  const zorvik::BlockTable& blocks = database.loaded->blocks;
  // A colon tells the two families apart, as a dotted address never holds one.
  if (first.find(':') != std::string_view::npos) {
    const auto address = zorvik::ParseIpv6Address(first);
    Require(address.has_value(), "a piece's first address reads back");
    return CodeOfRow(blocks, zorvik::RecordKind::kIpv6,
                     LowestRowHolding(blocks.ipv6_rows, *address));
  }
  const auto address = zorvik::ParseDottedAddress(first);
  Require(address.has_value(), "a piece's first address reads back");
  return CodeOfRow(blocks, zorvik::RecordKind::kIpv4, LowestRowHolding(blocks.rows, *address));
}

// Checks one output line against its input, taking the expected owner from a plain scan and not
// from the index that gave the answer. For a range, the line is that of one piece.
void CheckAnswer(const zorvik::AddressDatabase& database, std::string_view input,
                 std::string_view line, zorvik::OutputFormat format) {
  // JSON lines are checked for their form only; the codes and names are compared in the
  // tab-separated formats.
  if (format == zorvik::OutputFormat::kJson) {
    Require(zorvik::fuzz::IsJsonObject(line), "a JSON line is one JSON object");
    return;
  }
  const std::vector<std::string_view> fields = Fields(line);
  const auto query = ReadLine(input);
  const bool range = query && (std::holds_alternative<zorvik::Ipv4RangeQuery>(query->value) ||
                               std::holds_alternative<zorvik::Ipv6RangeQuery>(query->value));
  const bool plain = format == zorvik::OutputFormat::kPlain;
  // Plain output has three columns, or five for a piece of a range, and the explaining format has
  // nine for either. This must come before the fields are used by number below, fields[3] above
  // all.
  Require(fields.size() == (plain ? (range ? 5U : 3U) : 9U),
          "an answer has its columns, whatever its input holds");
  Require(Unescaped(fields[0]) == Shown(input),
          "an answer starts with its input, a long one with its start, escaped");
  const std::string cc = Unescaped(fields[1]);
  const std::string name = Unescaped(fields[2]);
  // Stays empty for a line that is not an address, so the check below also demands that such a
  // line names no country.
  std::string_view expected_cc;
  if (range && plain) {
    expected_cc = ExpectedCodeOfPiece(database, fields[3]);
  } else if (query && !range) {
    const auto [kind, row] = ExpectedOwner(database, *query);
    expected_cc = CodeOfRow(database.loaded->blocks, kind, row);
  } else if (range) {
    return;  // checked in the plain format, where the piece's first address is easily found
  }
  Require(cc == expected_cc, "the answer is the lowest row that holds the value");
  // With no code there may be no name either, whatever the country list gives for an empty code.
  Require(
      name == zorvik::CountryNameOf(database.loaded->countries, cc) || (cc.empty() && name.empty()),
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
    // substr stops at the end of err, so a missing or short message fails the comparison and does
    // not throw. Once it holds, err is long enough for the prefix to be removed.
    Require(err.substr(0, message.size()) == message,
            "each text that is not an address has its message, with the input or a long one's "
            "start");
    err.remove_prefix(message.size());
  }
  Require(err.empty(), "no other messages");
}

// The plain ways of answering a chunk give what reading each line as a query gives.
void CheckPlainWays(const zorvik::AddressDatabase& database, std::string_view input) {
  const zorvik::AnswerFormatter formatter(database, zorvik::OutputFormat::kPlain);
  zorvik::Answers by_queries;
  // The answers by queries are the measure for both ways of reading below, each of which is named
  // outright so that both run on every input.
  zorvik::AnswerChunkByQueries(formatter, input, {}, by_queries);
  for (const auto how :
       {zorvik::PlainLineReading::kSixteenBytesAtOnce, zorvik::PlainLineReading::kByteByByte}) {
    zorvik::Answers plain;
    zorvik::AnswerPlainChunk(formatter, input, {}, plain, how);
    // The counts of messages are compared here, before the loop, which indexes both lists up to
    // the size of one.
    Require(plain.output == by_queries.output && plain.inputs == by_queries.inputs &&
                plain.not_addresses.size() == by_queries.not_addresses.size(),
            "a plain way answers as the queries do");
    for (std::size_t i = 0; i < plain.not_addresses.size(); ++i) {
      Require(plain.not_addresses[i].number == by_queries.not_addresses[i].number &&
                  plain.not_addresses[i].message == by_queries.not_addresses[i].message,
              "a plain way names what is not an address as the queries do");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const zorvik::AddressDatabase& database = Fixture();
  CheckPlainWays(database, input);
  const std::vector<std::string_view> inputs = InputLines(input);
  // An input without lines leaves this true: it must give the status for all addresses, with no
  // output and no messages.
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
    // The next output line to be checked. Each input line takes its own count from here, and that
    // count is checked against what is left before any line is read, so a missing line fails
    // there.
    std::size_t next = 0;
    for (const std::string_view line : inputs) {
      const std::size_t count = LinesOf(database, line);
      Require(next + count <= lines.size(), "one output line per input line or range piece");
      for (std::size_t i = 0; i < count; ++i) {
        CheckAnswer(database, line, lines[next++], format);
      }
    }
    // Catches output left over after the last input line, which the check inside the loop cannot
    // see.
    Require(next == lines.size(), "one output line per input line or range piece");
    CheckMessages(inputs, run.err);
  }
  // Small chunks, read side by side from the file, give what one thread reading it through
  // gives; their sizes come from the input, so that the fuzzer steers them too.
  zorvik::StreamChunks chunks;
  // Sizes run from 1 to 64, never 0, and the first chunk from 0 up to the full size. A first byte
  // of 130 gives 1 + 130 % 64 = 3, and a second byte of 7 then gives 7 % 4 = 3. Inputs too short
  // for a byte get fixed values, so data is not read past its end.
  chunks.size = size == 0 ? 1 : 1 + data[0] % 64;
  chunks.first_size = size < 2 ? 0 : data[1] % (chunks.size + 1);
  // Both runs use the plain format and differ only in threads and chunks, so any difference comes
  // from cutting the input or joining the answers.
  const Captured through = Run(input, zorvik::OutputFormat::kPlain, 1);
  const Captured side_by_side = Run(input, zorvik::OutputFormat::kPlain, 3, chunks);
  // Messages are compared too, and they carry line numbers, so the count of lines must also go on
  // rightly from one chunk to the next.
  Require(side_by_side.out == through.out && side_by_side.err == through.err &&
              side_by_side.status == through.status,
          "chunks read side by side answer as one reader does");
  return 0;
}
