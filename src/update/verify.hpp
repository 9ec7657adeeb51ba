#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "data/registry_check.hpp"
#include "update/failure.hpp"

namespace zorvik {

// Why `bytes` do not have the MD5 digest `expected_hex` (lower-case hex), if they do not.
std::optional<UpdateFailure> CheckDigest(std::string_view bytes, std::string_view expected_hex);

// Whether the file at `path` is registry `registry`'s statistics, read as the data folder's
// loader reads it; the error gives the line, if any, and the reason.
Expected<RegistryCheck, UpdateFailure> CheckContent(const std::filesystem::path& path,
                                                    std::size_t registry);

}  // namespace zorvik
