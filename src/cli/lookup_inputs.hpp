#pragma once

#include <span>
#include <string>

#include "cli/lookup_command.hpp"

namespace zorvik {

// Where zorvik-lookup's inputs come from, in the order the command line names them.
struct LookupInput {
  enum class Kind {
    kArgument,       // the text is one input
    kStandardInput,  // "-": one input per line of standard input
    kFile,           // --file: one input per line of the file the text names (UTF-8)
  };
  Kind kind = Kind::kArgument;
  std::string text;
};

// Looks up every input of every source in order. The status is the worst of the sources'; a
// file that cannot be opened is reported and makes it kUsageOrDataError, and the others are
// still read.
int LookUpInputs(const AddressDatabase& database, std::span<const LookupInput> inputs,
                 LookupStreams streams);

}  // namespace zorvik
