#pragma once

#include <cstddef>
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

// How LookUpStream cuts its input into chunks. Every choice gives the same answers; tests make
// the chunks small.
struct StreamChunks {
  // The size of the chunks, and of the first of them: its answers, the first written, are ready
  // a fraction of a millisecond after the open, while the writing of each of the others still
  // costs little for each byte.
  std::size_t size = std::size_t{256} << 10;
  std::size_t first_size = std::size_t{16} << 10;
  // Whether the threads read a regular file's chunks side by side, each from its own place in
  // the file (see FileChunks), rather than one after another.
  bool regular_files_side_by_side = true;
};

// Looks up one input per line of `in` (LF or CR LF), until the end of the input. Chunks of
// lines are answered on `threads` threads (0: one for each usable processor, up to 8) and written
// in input order, in constant memory: a line over kLongestInputLine bytes is not an address and is
// never kept whole. What an answering thread throws is thrown again here. A regular file is
// read up to the size it has when the reading starts, and its offset is left at its end.
int LookUpStream(const AddressDatabase& database, std::FILE* in, LookupStreams streams,
                 unsigned threads = 0, StreamChunks chunks = {});

}  // namespace zorvik
