#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lookup/address_database.hpp"

namespace zorvik {

// Exit statuses of zorvik-lookup.
inline constexpr int kAllAddresses = 0;
inline constexpr int kSomeNotAddresses = 1;
inline constexpr int kUsageOrDataError = 2;

// Where the answers and the messages go.
struct LookupStreams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

// Looks up each address given on the command line, one output line each, in order.
int LookUpArguments(const AddressDatabase& database, const std::vector<std::string>& addresses,
                    LookupStreams streams);

// Looks up one address per line of `in` (LF or CR LF), streaming, until the end of the input.
int LookUpStream(const AddressDatabase& database, std::FILE* in, LookupStreams streams);

}  // namespace zorvik
