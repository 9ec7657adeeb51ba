#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/answer_format.hpp"
#include "lookup/address_database.hpp"

namespace zorvik {

// Exit statuses of zorvik-lookup.
inline constexpr int kAllAddresses = 0;
inline constexpr int kSomeNotAddresses = 1;
inline constexpr int kUsageOrDataError = 2;

// Where the answers and the messages go, and in which form.
struct LookupStreams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  OutputFormat format = OutputFormat::kPlain;
};

// Looks up each address given on the command line, one output line each, in order.
int LookUpArguments(const AddressDatabase& database, const std::vector<std::string>& addresses,
                    LookupStreams streams);

// Looks up one address per line of `in` (LF or CR LF), until the end of the input. Chunks of
// lines are answered on `threads` threads (0: one for each usable processor) and written in
// input order, in constant memory: a line over kLongestInputLine bytes is not an address and is
// never kept whole. What an answering thread throws is thrown again here.
int LookUpStream(const AddressDatabase& database, std::FILE* in, LookupStreams streams,
                 unsigned threads = 0);

}  // namespace zorvik
