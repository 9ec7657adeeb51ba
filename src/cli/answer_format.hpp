#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/dotted_address.hpp"
#include "base/expected.hpp"
#include "lookup/address_database.hpp"

namespace zorvik {

enum class OutputFormat {
  kPlain,    // INPUT, CC, NAME
  kExplain,  // and the registry, first and last address, FILE:LINE, date and status
  kJson,     // one JSON object per line
};

using Answer = Expected<LookupAnswer, AddressTextError>;

// Writes answers as output lines in one of the formats.
class AnswerFormatter {
 public:
  AnswerFormatter(const AddressDatabase& database, OutputFormat format);

  // Appends the output line, line end included, for one input and its answer.
  void Append(std::string& out, std::string_view input, const Answer& answer) const;

  [[nodiscard]] const AddressDatabase& database() const { return database_; }

 private:
  const AddressDatabase& database_;
  OutputFormat format_;
  // "<TAB>CC<TAB>NAME<LF>" for each country code, so that a plain line is two copies.
  std::vector<std::string> plain_ending_of_code_;
};

}  // namespace zorvik
