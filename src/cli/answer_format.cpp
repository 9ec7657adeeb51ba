#include "cli/answer_format.hpp"

#include <string>
#include <utility>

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

Provenance ProvenanceOf(const AddressDatabase& database, std::size_t row) {
  const BlockTable& blocks = database.data.blocks;
  const AddressBlock& block = blocks.rows[row];
  const RegistryFile& file = kRegistryFiles[block.registry];
  return {file.word,
          FormatDottedAddress(block.start),
          FormatDottedAddress(block.start + (block.value - 1)),
          std::string(file.file_name) + ":" + std::to_string(block.line),
          blocks.DateOf(block),
          blocks.StatusOf(block)};
}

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
                   const Answer& answer) {
  AppendPlainColumns(out, input, answer);
  if (!answer || !answer->row) {
    out += "\t\t\t\t\t\t";
    return;
  }
  const Provenance block = ProvenanceOf(database, *answer->row);
  for (const std::string_view column :
       {block.registry, std::string_view(block.first), std::string_view(block.last),
        std::string_view(block.source), std::string_view(block.date), block.status}) {
    out += '\t';
    AppendTsvField(out, column);
  }
}

void AppendJsonMember(std::string& out, std::string_view key, std::string_view value) {
  out += ',';
  AppendJsonString(out, key);
  out += ':';
  AppendJsonString(out, value);
}

void AppendJson(std::string& out, const AddressDatabase& database, std::string_view input,
                const Answer& answer) {
  out += "{\"input\":";
  AppendJsonString(out, input);
  const bool found = answer && answer->row;
  out += found ? ",\"found\":true" : ",\"found\":false";
  if (!found) {
    out +=
        ",\"cc\":null,\"name\":null,\"registry\":null,\"first\":null,\"last\":null,"
        "\"source\":null,\"date\":null,\"status\":null";
    if (!answer) {
      AppendJsonMember(out, "error", "not an address: " + Describe(answer.error()));
    }
    out += '}';
    return;
  }
  const Provenance block = ProvenanceOf(database, *answer->row);
  AppendJsonMember(out, "cc", answer->cc);
  AppendJsonMember(out, "name", answer->name);
  AppendJsonMember(out, "registry", block.registry);
  AppendJsonMember(out, "first", block.first);
  AppendJsonMember(out, "last", block.last);
  AppendJsonMember(out, "source", block.source);
  AppendJsonMember(out, "date", block.date);
  AppendJsonMember(out, "status", block.status);
  out += '}';
}

}  // namespace

AnswerFormatter::AnswerFormatter(const AddressDatabase& database, OutputFormat format)
    : database_(database), format_(format) {
  if (format != OutputFormat::kPlain) {
    return;
  }
  const std::vector<std::string>& codes = database.data.blocks.codes;
  for (CodeId code = 0; code < codes.size(); ++code) {
    std::string ending = "\t";
    AppendTsvField(ending, codes[code]);
    ending += '\t';
    AppendTsvField(ending, database.NameOfCode(code));
    ending += '\n';
    plain_ending_of_code_.push_back(std::move(ending));
  }
}

void AnswerFormatter::Append(std::string& out, std::string_view input, const Answer& answer) const {
  switch (format_) {
    case OutputFormat::kPlain:
      AppendTsvField(out, input);
      if (answer && answer->row) {
        out += plain_ending_of_code_[answer->code];
      } else {
        out += "\t\t\n";
      }
      return;
    case OutputFormat::kExplain:
      AppendExplain(out, database_, input, answer);
      break;
    case OutputFormat::kJson:
      AppendJson(out, database_, input, answer);
      break;
  }
  out += '\n';
}

}  // namespace zorvik
