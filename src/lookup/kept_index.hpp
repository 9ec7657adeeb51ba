#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "data/file_stamp.hpp"
#include "lookup/address_database.hpp"

namespace zorvik {

// The kept index: a database's arrays one after another in one file, behind a header with a
// format version, the stamps of the six files it was built from and a checksum of everything
// after it, so that it is read in place by mapping the file, with no parsing.

// The file's bytes for `database`, built from files whose stamps are `stamps`.
std::vector<std::byte> KeptIndexBytes(const AddressDatabase& database, const FolderStamps& stamps);

// The database held in `bytes`, its arrays pointing into them (kept alive by `keeper`); none
// when the bytes are of another format or version, cut short, damaged in any way the checksum
// or a check of every value an answer reads would see, or built from files whose stamps are not
// `stamps`.
std::optional<AddressDatabase> ReadKeptIndex(std::span<const std::byte> bytes,
                                             std::shared_ptr<const void> keeper,
                                             const FolderStamps& stamps);

// For the fuzz target, so that its inputs get past the first checks to the others: the stamps
// the bytes' header names, if they have one, and the bytes with their checksum set to match.
std::optional<FolderStamps> StampsInKeptIndex(std::span<const std::byte> bytes);
void SealKeptIndex(std::span<std::byte> bytes);

}  // namespace zorvik
