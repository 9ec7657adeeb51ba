#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/answer_format.hpp"
#include "cli/query_text.hpp"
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
  QueryTextOptions reading = {};
  // The file the lines come from, for the messages ("FILE:3: ..."); empty for standard input
  // ("line 3: ...").
  std::string_view file_name = {};
};

// Looks up each address, AS number or range given on the command line, in order: one output
// line for an address or an AS number, one for each piece of a range (see PiecesOf). The
// messages count the arguments from `numbers_before` + 1.
int LookUpArguments(const AddressDatabase& database, const std::vector<std::string>& addresses,
                    LookupStreams streams, std::size_t numbers_before = 0);

// Looks up one input per line of `in` (LF or CR LF), until the end of the input. Chunks of
// lines are answered on `threads` threads (0: one for each usable processor) and written in
// input order, in constant memory: a line over kLongestInputLine bytes is not an address and is
// never kept whole. What an answering thread throws is thrown again here.
int LookUpStream(const AddressDatabase& database, std::FILE* in, LookupStreams streams,
                 unsigned threads = 0);

}  // namespace zorvik
