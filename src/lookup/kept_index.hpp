#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "data/file_stamp.hpp"
#include "lookup/address_database.hpp"

namespace zorvik {

// The kept index: a database's arrays one after another in one file, behind a header with a
// format version, the stamps of the six files it was built from and a checksum of the header and
// of the checksums of the arrays' 16 KiB segments, so that it is read in place by mapping the
// file, with no parsing, and an open that answers a few addresses reads and checks only the
// segments those answers touch.

// Writes the file's bytes for `database`, built from files whose stamps are `stamps`, through
// write(offset, bytes): the arrays one after another, each from where it lies, then the header
// at offset 0 again, now with its checksum. False as soon as a write fails.
using KeptIndexSink = std::function<bool(std::size_t offset, std::span<const std::byte> bytes)>;
bool WriteKeptIndexBytes(const AddressDatabase& database, const FolderStamps& stamps,
                         const KeptIndexSink& write);

// The same bytes in memory.
std::vector<std::byte> KeptIndexBytes(const AddressDatabase& database, const FolderStamps& stamps);

// The database held in `bytes`, its arrays pointing into them (kept alive by `keeper`); none
// when the bytes are of another format or version, cut short, damaged in any way the checksums
// or a check of every value an answer reads would see, or built from files whose stamps are not
// `stamps`.
std::optional<AddressDatabase> ReadKeptIndex(std::span<const std::byte> bytes,
                                             std::shared_ptr<const void> keeper,
                                             const FolderStamps& stamps);

// The same for a database that answers only IPv4 addresses, plainly (owner, code, name), as the
// window does: the header, the IPv4 index, the code index and the code and name tables are
// checked whole, every value and every segment they lie in, and nothing else is read, so that
// the open neither touches nor checks the two thirds of the file that hold the other kinds.
std::optional<AddressDatabase> ReadKeptIpv4Index(std::span<const std::byte> bytes,
                                                 std::shared_ptr<const void> keeper,
                                                 const FolderStamps& stamps);

// The same, checking only what answers for `addresses` read: the header, the code and name
// tables, and each value on the way to those addresses' owners and codes, in bounds and against
// the sums of the segments it lies in, the code index's code the same as the owner's. The
// database holds only the IPv4 index, the code index, the codes and the names, and answers only
// `addresses`, plainly (owner, code, name); none when a check fails, and then the whole index
// may be damaged.
//
// When `fill` is given, the bytes are not yet read: fill(offset, size) reads that part of the
// file into the same place of `bytes` (false when it cannot), and is called for each part before
// it is used, so that only those parts are ever read.
using KeptIndexFill = std::function<bool(std::size_t offset, std::size_t size)>;
std::optional<AddressDatabase> ReadKeptIndexFor(std::span<const std::byte> bytes,
                                                std::shared_ptr<const void> keeper,
                                                const FolderStamps& stamps,
                                                std::span<const std::uint32_t> addresses,
                                                const KeptIndexFill& fill = {});

// The same for IPv6 addresses and AS numbers as well: the IPv6 index's and the AS-number
// index's values on the way to their owners are checked as the IPv4 index's are, and the
// database holds those indexes too when it is asked of them.
std::optional<AddressDatabase> ReadKeptIndexFor(std::span<const std::byte> bytes,
                                                std::shared_ptr<const void> keeper,
                                                const FolderStamps& stamps,
                                                const PlainQueries& queries,
                                                const KeptIndexFill& fill = {});

// For the fuzz target, so that its inputs get past the first checks to the others: the stamps
// the bytes' header names, if they have one, and the bytes with their checksum set to match.
std::optional<FolderStamps> StampsInKeptIndex(std::span<const std::byte> bytes);
void SealKeptIndex(std::span<std::byte> bytes);

}  // namespace zorvik
