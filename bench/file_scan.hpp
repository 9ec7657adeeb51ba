#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>

namespace zorvik::bench {

// Reads each file in 1 MiB blocks and counts its line feeds: the least that loading the files
// can cost. Empty when a file cannot be read.
std::optional<std::size_t> CountLineFeeds(std::span<const std::filesystem::path> files);

}  // namespace zorvik::bench
