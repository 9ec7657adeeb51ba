#pragma once

#include <string>
#include <string_view>

#include "data/expected.hpp"
#include "lookup/address_database.hpp"
#include "lookup/dotted_address.hpp"

namespace zorvik {

enum class OutputFormat {
  kPlain,    // INPUT, CC, NAME
  kExplain,  // and the registry, first and last address, FILE:LINE, date and status
  kJson,     // one JSON object per line
};

using Answer = Expected<LookupAnswer, AddressTextError>;

// Appends the output line, line end included, for one input and its answer.
void AppendAnswer(std::string& out, OutputFormat format, const AddressDatabase& database,
                  std::string_view input, const Answer& answer);

}  // namespace zorvik
