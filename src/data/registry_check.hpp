#pragma once

#include <cstddef>
#include <filesystem>

#include "base/expected.hpp"
#include "data/load_error.hpp"

namespace zorvik {

// What a registry file that passed the check holds.
struct RegistryCheck {
  std::size_t lines = 0;
  std::size_t ipv4_rows = 0;  // the rows loading it would add
  std::size_t skipped = 0;    // IPv4 records of the registry that loading would skip
};

// Checks that the file at `path` is the statistics of registry number `registry` (an index
// into kRegistryFiles) before it is put into a data folder: its version line, the first line
// that is neither empty nor a comment, carries a version number in field 1 and the registry's
// word in field 2, loading it gives at least one IPv4 row, and it holds as many IPv4 records
// as its IPv4 summary line says, or, when it has no such line, as many records of every kind
// as its version line says.
Expected<RegistryCheck, LoadError> CheckRegistryFile(const std::filesystem::path& path,
                                                     std::size_t registry);

}  // namespace zorvik
