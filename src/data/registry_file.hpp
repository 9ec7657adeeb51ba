#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

#include "base/expected.hpp"
#include "data/block_table.hpp"
#include "data/file_report.hpp"
#include "data/load_error.hpp"

namespace zorvik {

// How registry files are read: cut in memory into pieces of about `piece_size` bytes, each
// starting where a line starts, read on up to `threads` threads side by side.
struct LoadOptions {
  static constexpr std::size_t kPieceSize = std::size_t{1} << 18;

  std::size_t piece_size = kPieceSize;
  unsigned threads = 0;  // 0: one for each processor the process may run on
};

// A registry file and the index into kRegistryFiles of the registry whose file it is.
struct RegistryFileToLoad {
  std::filesystem::path path;
  std::size_t registry = 0;
};

// Appends the IPv4 blocks of each file to `table`, the files in the order given and each in
// its own order, and reports on each file. A line becomes a row when its field 1 is the
// registry's word, its field 2 is not "*" and its field 3 is "ipv4"; such a line that cannot
// become a block is skipped and reported with its reason. The table and the reports are the
// same whatever the options. The first file, in the order given, that cannot be read, or
// that holds no line of its registry, fails the whole load and leaves the rows of `table` as
// they were.
Expected<std::vector<FileReport>, LoadError> LoadRegistryFiles(
    std::span<const RegistryFileToLoad> files, BlockTable& table, const LoadOptions& options = {});

// The same for one file.
Expected<FileReport, LoadError> LoadRegistryFile(const std::filesystem::path& path,
                                                 std::size_t registry, BlockTable& table,
                                                 const LoadOptions& options = {});

}  // namespace zorvik
