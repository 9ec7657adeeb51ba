/*
 * Turns a lookup's answer into one output line: tab-separated columns, the same with the block's
 * provenance, or a JSON object. Append serves single inputs and AppendPiece the pieces of a range;
 * for the two fuller formats both go through ShownProvenance, which fetches the owning row and
 * puts a piece's ends in place of the block's. For plain lines the constructor prepares the text
 * after the input once per country code, so that Append only has to pick one. A missing value
 * leaves an empty column or a JSON null, so that columns keep their places. The formatter refers
 * to the database without copying it, so the database must outlive it.
 */
#include "cli/answer_format.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/ipv6_text.hpp"
#include "cli/json_text.hpp"
#include "cli/tsv_text.hpp"
#include "data/data_folder.hpp"

namespace zorvik {
namespace {

// What --explain and --json show of the block behind an answer.
struct Provenance {
  std::string_view registry;
  std::string first;
  std::string last;
  std::string source;
  std::string date;
  std::string_view status;
};

template <typename Block>
Provenance ProvenanceOfBlock(const AddressDatabase& database, const Block& block, std::string first,
                             std::string last) {
  const RegistryFile& file = kRegistryFiles[block.registry];
  return {file.word,
          std::move(first),
          std::move(last),
          std::string(file.file_name) + ":" + std::to_string(block.line),
          database.DateText(block.date),
          database.StatusText(block.status)};
}

// The block behind an answer, with its first and last address (or AS number) in the form
// they are written in: dotted, RFC 5952, or decimal.
Provenance ProvenanceOf(const AddressDatabase& database, const LookupAnswer& answer) {
  // The kind chooses the table that the row number indexes. The row is dereferenced unchecked, so
  // callers must have seen that there is one.
  switch (answer.kind) {
    case RecordKind::kIpv6: {
      const Ipv6Block& block = database.ipv6_rows[*answer.row];
      return ProvenanceOfBlock(database, block, FormatIpv6Address(block.start),
                               FormatIpv6Address(block.last()));
    }
    case RecordKind::kAsn: {
      const AddressBlock& block = database.asn_rows[*answer.row];
      return ProvenanceOfBlock(database, block, std::to_string(block.start),
                               std::to_string(block.start + (block.value - 1)));
    }
    case RecordKind::kIpv4:
      break;
  }
  const AddressBlock& block = database.rows[*answer.row];
  return ProvenanceOfBlock(database, block, FormatDottedAddress(block.start),
                           FormatDottedAddress(block.start + (block.value - 1)));
}

// What --explain and --json show of an answer: its block's, with the first and last of a
// range's piece in place of the block's when given.
std::optional<Provenance> ShownProvenance(const AddressDatabase& database, const Answer& answer,
                                          const PieceEnds* piece) {
  std::optional<Provenance> shown;
  if (answer && answer->row) {
    shown = ProvenanceOf(database, *answer);
  } else if (piece != nullptr) {
    shown.emplace();
  }
  if (piece != nullptr) {
    shown->first = piece->first;
    shown->last = piece->last;
  }
  return shown;
}

// Writes no line end, since callers add more columns or end the line themselves. For an error, the
// two tabs leave CC and NAME empty.
void AppendPlainColumns(std::string& out, std::string_view input, const Answer& answer) {
  AppendTsvField(out, input);
  out += '\t';
  if (answer) {
    AppendTsvField(out, answer->cc);
    out += '\t';
    AppendTsvField(out, answer->name);
  } else {
    out += '\t';
  }
}

void AppendExplain(std::string& out, const AddressDatabase& database, std::string_view input,
                   const Answer& answer, const PieceEnds* piece) {
  AppendPlainColumns(out, input, answer);
  const std::optional<Provenance> block = ShownProvenance(database, answer, piece);
  if (!block) {
    // One tab for each of the six columns written below; the two must be changed together.
    out += "\t\t\t\t\t\t";
    return;
  }
  // The strings are converted explicitly because a braced list in a range-for needs items of one
  // type. The views stay valid as `block` outlives the loop.
  for (const std::string_view column :
       {block->registry, std::string_view(block->first), std::string_view(block->last),
        std::string_view(block->source), std::string_view(block->date), block->status}) {
    out += '\t';
    AppendTsvField(out, column);
  }
}

// The leading comma means that this can only follow another member; AppendJson writes "input"
// first.
void AppendJsonMember(std::string& out, std::string_view key, std::string_view value) {
  out += ',';
  AppendJsonString(out, key);
  out += ':';
  AppendJsonString(out, value);
}

void AppendJsonNull(std::string& out, std::string_view key) {
  out += ',';
  AppendJsonString(out, key);
  out += ":null";
}

void AppendJson(std::string& out, const AddressDatabase& database, std::string_view input,
                const Answer& answer, const PieceEnds* piece) {
  out += "{\"input\":";
  AppendJsonString(out, input);
  // `found` asks for a row, while `block` below is also set for a gap's piece. Such a piece
  // therefore has "found":false and null for the registry, yet still shows its first and last
  // address.
  const bool found = answer && answer->row;
  out += found ? ",\"found\":true" : ",\"found\":false";
  const std::optional<Provenance> block = ShownProvenance(database, answer, piece);
  for (const std::string_view key : {"cc", "name"}) {
    if (found) {
      AppendJsonMember(out, key, key == "cc" ? answer->cc : answer->name);
    } else {
      AppendJsonNull(out, key);
    }
  }
  if (found) {
    AppendJsonMember(out, "registry", block->registry);
  } else {
    AppendJsonNull(out, "registry");
  }
  for (const std::string_view key : {"first", "last"}) {
    if (block) {
      AppendJsonMember(out, key, key == "first" ? block->first : block->last);
    } else {
      AppendJsonNull(out, key);
    }
  }
  if (found) {
    AppendJsonMember(out, "source", block->source);
    AppendJsonMember(out, "date", block->date);
    AppendJsonMember(out, "status", block->status);
  } else {
    out += ",\"source\":null,\"date\":null,\"status\":null";
  }
  // Present only for input that could not be read as an address, which sets it apart from an
  // address that no block holds: both have "found":false.
  if (!answer) {
    AppendJsonMember(out, "error", "not an address: " + Describe(answer.error()));
  }
  out += '}';
}

}  // namespace

AnswerFormatter::AnswerFormatter(const AddressDatabase& database, OutputFormat format)
    : database_(database), format_(format) {
  // The tables below serve plain lines alone. In the other formats they stay empty, and
  // plain_endings() must not be used, as its size() - 1 would wrap around.
  if (format != OutputFormat::kPlain) {
    return;
  }
  const TextTable& codes = database.codes;
  // Endings are stored in code order, so that a code is the index of its ending; the one for no
  // block comes last, at index codes.size().
  for (CodeId code = 0; code < codes.size(); ++code) {
    std::string ending = "\t";
    AppendTsvField(ending, codes[code]);
    ending += '\t';
    AppendTsvField(ending, database.NameOfCode(code));
    ending += '\n';
    plain_ending_of_code_.push_back(std::move(ending));
  }
  plain_ending_of_code_.emplace_back("\t\t\n");  // no block holds the address
  // With 250 codes there are 251 endings and 251 * 64 = 16064 bytes. Shorter endings are padded
  // with zero bytes, so a copy of a whole slot stays within the table.
  plain_slots_.assign(plain_ending_of_code_.size() * kPlainSlot, '\0');
  for (std::size_t slot = 0; slot < plain_ending_of_code_.size(); ++slot) {
    const std::string_view ending = plain_ending_of_code_[slot];
    const std::string_view start = ending.substr(0, kPlainSlot);
    std::copy(start.begin(), start.end(),
              plain_slots_.begin() + static_cast<std::ptrdiff_t>(slot * kPlainSlot));
    // The full size, not the part in the slot: an ending of 70 bytes has 64 in its slot and
    // records 70, which tells a reader to take the other 6 from Rest. For an ending shorter than a
    // slot, Rest's substr would throw.
    plain_ending_sizes_.push_back(static_cast<std::uint32_t>(ending.size()));
    longest_plain_ending_ = std::max(longest_plain_ending_, ending.size());
  }
}

void AnswerFormatter::Append(std::string& out, std::string_view input, const Answer& answer) const {
  switch (format_) {
    case OutputFormat::kPlain:
      AppendTsvField(out, input);
      // The code is used as an index only when a row was found; bad input and an address without a
      // block get the same empty columns.
      if (answer && answer->row) {
        out += plain_ending_of_code_[answer->code];
      } else {
        out += "\t\t\n";
      }
      // The prepared ending already has its line feed, so this case skips the one added after the
      // switch.
      return;
    case OutputFormat::kExplain:
      AppendExplain(out, database_, input, answer, nullptr);
      break;
    case OutputFormat::kJson:
      AppendJson(out, database_, input, answer, nullptr);
      break;
  }
  out += '\n';
}

void AnswerFormatter::AppendPiece(std::string& out, std::string_view input,
                                  const LookupAnswer& answer, const PieceEnds& piece) const {
  switch (format_) {
    case OutputFormat::kPlain:
      // The prepared endings cannot serve here, as they close the line before FIRST and LAST. The
      // answer is converted to an Answer holding a value, so a piece's line does not carry an
      // error.
      AppendPlainColumns(out, input, answer);
      out += '\t';
      out += piece.first;
      out += '\t';
      out += piece.last;
      break;
    case OutputFormat::kExplain:
      AppendExplain(out, database_, input, answer, &piece);
      break;
    case OutputFormat::kJson:
      AppendJson(out, database_, input, answer, &piece);
      break;
  }
  out += '\n';
}

}  // namespace zorvik
