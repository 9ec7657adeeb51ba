#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "cli/input_text.hpp"
#include "lookup/address_database.hpp"

namespace zorvik {

enum class OutputFormat {
  kPlain,    // INPUT, CC, NAME (of a range's piece, then its FIRST and LAST)
  kExplain,  // and the registry, first and last address, FILE:LINE, date and status
             // (of a range's piece, the piece's first and last address)
  kJson,     // one JSON object per line
};

using Answer = Expected<LookupAnswer, InputError>;

// The first and last address of a piece of a range, as written.
struct PieceEnds {
  std::string first;
  std::string last;
};

// Writes answers as output lines in one of the formats.
class AnswerFormatter {
 public:
  AnswerFormatter(const AddressDatabase& database, OutputFormat format);

  // Appends the output line, line end included, for one input and its answer.
  void Append(std::string& out, std::string_view input, const Answer& answer) const;

  // Appends the output line for one piece of a range: the answer of the row that owns it (none
  // for a gap) with the piece's first and last address.
  void AppendPiece(std::string& out, std::string_view input, const LookupAnswer& answer,
                   const PieceEnds& piece) const;

  [[nodiscard]] const AddressDatabase& database() const { return database_; }

 private:
  const AddressDatabase& database_;
  OutputFormat format_;
  // "<TAB>CC<TAB>NAME<LF>" for each country code, so that a plain line is two copies.
  std::vector<std::string> plain_ending_of_code_;
};

}  // namespace zorvik
