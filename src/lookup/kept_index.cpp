#include "lookup/kept_index.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/checksum.hpp"
#include "base/worker_threads.hpp"
#include "data/text_decoder.hpp"

namespace zorvik {
namespace {

constexpr std::array<char, 8> kMagic{'Z', 'O', 'R', 'V', 'I', 'X', '\r', '\n'};
constexpr std::uint32_t kVersion = 6;
// The sizes of the records, which the compiler decides: an index of another build whose records
// differ is not read.
constexpr std::uint32_t kLayout = sizeof(AddressBlock) | sizeof(Ipv6Block) << 8 |
                                  sizeof(Ipv6Index::Range) << 16 | sizeof(Ipv6Index::Node) << 24;
constexpr std::size_t kAlignment = 64;
// The arrays are summed in segments of this size, so that an open that reads a few values
// checks and reads only the segments it needs.
constexpr std::size_t kSegmentSize = std::size_t{16} * 1024;
// The most threads that check a whole index side by side. On 15 processors, 15 threads opened
// the real data's index in about 8 ms where 4 took 11 (whole processes); more than 16 would
// have slices too small to pay for their threads.
constexpr unsigned kMostCheckingThreads = 16;

enum Section : std::uint8_t {
  kIpv4Ranges,
  kIpv4Prefixes,
  kIpv4PartOwners,
  kIpv4Codes,
  kIpv6Ranges,
  kIpv6Entries,
  kIpv6Nodes,
  kIpv6Codes,
  kAsnRanges,
  kAsnPrefixes,
  kAsnPartOwners,
  kAsnCodes,
  kCodePrefixes,
  kCodeParts,
  kRows,
  kIpv6Rows,
  kAsnRows,
  kCodeEnds,
  kCodeBytes,
  kNameEnds,
  kNameBytes,
  kDetailEnds,
  kDetailBytes,
  kSegmentSums,  // last: a checksum of each segment of the bytes between the header and it
  kSectionCount
};

struct SectionPlace {
  std::uint64_t offset;
  std::uint64_t size;  // in bytes
};

struct Header {
  std::array<char, 8> magic;
  std::uint32_t version;
  std::uint32_t layout;
  std::uint64_t file_size;
  std::uint64_t checksum;  // of the header, this field taken as 0, and of the segment sums
  FolderStamps stamps;
  // The code page the files' text was decoded in: on Windows an index built under another
  // reads the country names wrongly, so it is stale there.
  std::uint32_t code_page;
  std::uint32_t unused;
  std::array<SectionPlace, kSectionCount> sections;
};
// No padding, whose bytes would be whatever the memory held: the same index is the same file.
static_assert(std::has_unique_object_representations_v<Header>);
static_assert(std::has_unique_object_representations_v<AddressBlock>);
static_assert(std::has_unique_object_representations_v<Ipv6Block>);
static_assert(std::has_unique_object_representations_v<BlockIndex::Range>);
static_assert(std::has_unique_object_representations_v<BlockIndex::Prefix>);
static_assert(std::has_unique_object_representations_v<Ipv6Index::Range>);
static_assert(std::has_unique_object_representations_v<Ipv6Index::Node>);

// The bytes the segment sums cover: from the end of the header to the sums themselves.
std::span<const std::byte> SummedBytes(std::span<const std::byte> bytes, const Header& header) {
  const std::uint64_t end =
      std::min<std::uint64_t>(header.sections[kSegmentSums].offset, bytes.size());
  return end < sizeof(Header) ? std::span<const std::byte>()
                              : bytes.subspan(sizeof(Header), end - sizeof(Header));
}

std::vector<std::uint64_t> SegmentSumsOf(std::span<const std::byte> summed) {
  std::vector<std::uint64_t> sums;
  for (std::size_t at = 0; at < summed.size(); at += kSegmentSize) {
    sums.push_back(ContentChecksum(summed.subspan(at, std::min(kSegmentSize, summed.size() - at))));
  }
  return sums;
}

std::uint64_t HeaderChecksum(Header header, std::span<const std::byte> sums) {
  header.checksum = 0;
  std::vector<std::byte> bytes(sizeof header);
  std::memcpy(bytes.data(), &header, sizeof header);
  bytes.insert(bytes.end(), sums.begin(), sums.end());
  return ContentChecksum(bytes);
}

// The segment sums of the bytes when they are where the header says and of the size the
// summed bytes need; none otherwise.
std::optional<std::span<const std::byte>> SegmentSumBytes(std::span<const std::byte> bytes,
                                                          const Header& header) {
  const SectionPlace place = header.sections[kSegmentSums];
  const std::size_t segments =
      (SummedBytes(bytes, header).size() + kSegmentSize - 1) / kSegmentSize;
  if (place.offset < sizeof(Header) || place.offset > bytes.size() ||
      place.size != segments * sizeof(std::uint64_t) || place.size != bytes.size() - place.offset) {
    return std::nullopt;
  }
  return bytes.subspan(place.offset, place.size);
}

// Whether the segments of `summed` from `first` up to `end` match their sums in `sums`.
bool SegmentsMatch(std::span<const std::byte> summed, std::span<const std::byte> sums,
                   std::size_t first, std::size_t end) {
  for (std::size_t segment = first; segment < end; ++segment) {
    const std::size_t at = segment * kSegmentSize;
    std::uint64_t sum = 0;
    std::memcpy(&sum, sums.data() + segment * sizeof sum, sizeof sum);
    if (ContentChecksum(summed.subspan(at, std::min(kSegmentSize, summed.size() - at))) != sum) {
      return false;
    }
  }
  return true;
}

// Checks the segments that a read touches, each once, against their sums.
class SegmentCheck {
 public:
  SegmentCheck(std::span<const std::byte> summed, std::span<const std::byte> sums,
               const KeptIndexFill& fill)
      : summed_(summed), sums_(sums), fill_(fill), checked_(sums.size() / sizeof(std::uint64_t)) {}

  // Whether the bytes of [item, item + size) are within the summed bytes and match the sums.
  bool Holds(const void* item, std::size_t size) {
    const auto* first = static_cast<const std::byte*>(item);
    if (first < summed_.data() || size > summed_.size() ||
        static_cast<std::size_t>(first - summed_.data()) > summed_.size() - size) {
      return false;
    }
    const std::size_t begin = static_cast<std::size_t>(first - summed_.data());
    for (std::size_t segment = begin / kSegmentSize;
         size > 0 && segment <= (begin + size - 1) / kSegmentSize; ++segment) {
      if (checked_[segment]) {
        continue;
      }
      const std::size_t at = segment * kSegmentSize;
      const std::size_t length = std::min(kSegmentSize, summed_.size() - at);
      std::uint64_t sum = 0;
      std::memcpy(&sum, sums_.data() + segment * sizeof sum, sizeof sum);
      if ((fill_ && !fill_(sizeof(Header) + at, length)) ||
          ContentChecksum(summed_.subspan(at, length)) != sum) {
        return false;
      }
      checked_[segment] = true;
    }
    return true;
  }

  template <typename T>
  bool HoldsAll(const SharedArray<T>& items) {
    return items.empty() || Holds(items.data(), items.size() * sizeof(T));
  }

 private:
  std::span<const std::byte> summed_;
  std::span<const std::byte> sums_;
  KeptIndexFill fill_;
  std::vector<bool> checked_;
};

// Sums a stream of bytes in segments as it goes: a segment that lies within one part is summed
// in place, one that spans parts is gathered first.
class SegmentSummer {
 public:
  void Add(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
      if (gathered_ == 0 && bytes.size() >= kSegmentSize) {
        sums_.push_back(ContentChecksum(bytes.first(kSegmentSize)));
        bytes = bytes.subspan(kSegmentSize);
        continue;
      }
      const std::size_t taken = std::min(bytes.size(), kSegmentSize - gathered_);
      std::memcpy(segment_.data() + gathered_, bytes.data(), taken);
      gathered_ += taken;
      bytes = bytes.subspan(taken);
      if (gathered_ == kSegmentSize) {
        sums_.push_back(ContentChecksum(segment_));
        gathered_ = 0;
      }
    }
  }

  std::vector<std::uint64_t> Finish() {
    if (gathered_ > 0) {
      sums_.push_back(ContentChecksum(std::span(segment_).first(gathered_)));
      gathered_ = 0;
    }
    return std::move(sums_);
  }

 private:
  std::array<std::byte, kSegmentSize> segment_{};
  std::size_t gathered_ = 0;
  std::vector<std::uint64_t> sums_;
};

std::uint64_t Aligned(std::uint64_t offset) {
  return (offset + kAlignment - 1) / kAlignment * kAlignment;
}

// Writes the arrays where they are, each in one piece, summing them on the way: the file needs
// no image of itself in memory.
class Writer {
 public:
  template <typename T>
  void Add(Section section, std::span<const T> items) {
    parts_.push_back({section, std::as_bytes(items)});
  }
  void AddTexts(Section ends, const TextTable& texts) {
    Add(ends, texts.ends.span());
    Add(static_cast<Section>(ends + 1), texts.bytes.span());
  }

  bool Write(const FolderStamps& stamps, const KeptIndexSink& write) {
    Header header{};
    std::uint64_t end = sizeof(Header);
    for (const Part& part : parts_) {
      end = Aligned(end);
      header.sections[part.section] = {end, part.bytes.size()};
      end += part.bytes.size();
    }
    header.sections[kSegmentSums].offset = Aligned(end);
    // The header goes last, once the sums are known; zeros hold its place.
    const Header placeholder{};
    if (!write(0, std::as_bytes(std::span(&placeholder, 1)))) {
      return false;
    }
    constexpr std::array<std::byte, kAlignment> kZeros{};
    SegmentSummer summer;
    std::uint64_t at = sizeof(Header);
    const auto put = [&](std::span<const std::byte> bytes) {
      summer.Add(bytes);
      const bool written = bytes.empty() || write(at, bytes);
      at += bytes.size();
      return written;
    };
    for (const Part& part : parts_) {
      if (!put(std::span(kZeros).first(header.sections[part.section].offset - at)) ||
          !put(part.bytes)) {
        return false;
      }
    }
    if (!put(std::span(kZeros).first(header.sections[kSegmentSums].offset - at))) {
      return false;
    }
    const std::vector<std::uint64_t> sums = summer.Finish();
    const std::span<const std::byte> sum_bytes = std::as_bytes(std::span(sums));
    header.sections[kSegmentSums].size = sum_bytes.size();
    header.magic = kMagic;
    header.version = kVersion;
    header.layout = kLayout;
    header.stamps = stamps;
    header.code_page = SystemCodePage();
    header.file_size = at + sum_bytes.size();
    header.checksum = HeaderChecksum(header, sum_bytes);
    return (sum_bytes.empty() || write(at, sum_bytes)) &&
           write(0, std::as_bytes(std::span(&header, 1)));
  }

 private:
  struct Part {
    Section section;
    std::span<const std::byte> bytes;
  };
  std::vector<Part> parts_;
};

// Checks every value that a lookup or an answer reads from the arrays, so that an index that
// passes its checksum by chance, or was made to, is still read within its bounds and ends.
class Reader {
 public:
  Reader(std::span<const std::byte> bytes, const Header& header, std::shared_ptr<const void> keeper)
      : bytes_(bytes), header_(header), keeper_(std::move(keeper)) {}

  template <typename T>
  std::optional<SharedArray<T>> Get(Section section) const {
    const SectionPlace place = header_.sections[section];
    if (place.offset > bytes_.size() || place.size > bytes_.size() - place.offset ||
        place.size % sizeof(T) != 0 ||
        std::bit_cast<std::uintptr_t>(bytes_.data() + place.offset) % alignof(T) != 0) {
      return std::nullopt;
    }
    // The bytes were written from these same records, by a build of the same layout.
    const auto* first = reinterpret_cast<const T*>(bytes_.data() + place.offset);
    return SharedArray<T>(std::span(first, place.size / sizeof(T)), keeper_);
  }

  std::optional<TextTable> GetTexts(Section ends_section) const {
    auto ends = Get<std::uint32_t>(ends_section);
    auto text = Get<char>(static_cast<Section>(ends_section + 1));
    if (!ends || !text) {
      return std::nullopt;
    }
    std::uint32_t last = 0;
    for (const std::uint32_t end : *ends) {
      if (end < last) {
        return std::nullopt;
      }
      last = end;
    }
    if (last > text->size()) {
      return std::nullopt;
    }
    return TextTable{std::move(*ends), std::move(*text)};
  }

 private:
  std::span<const std::byte> bytes_;
  const Header& header_;
  std::shared_ptr<const void> keeper_;
};

bool IsRowOrNone(std::uint32_t value, std::size_t rows) {
  return value == BlockIndex::kNoRow || value < rows;
}

// The `piece`th of `pieces` nearly equal slices of [0, count), so that the checks of an array's
// values can be cut into parts that run side by side, each value in one of them.
struct Slice {
  std::size_t begin;
  std::size_t end;
};

Slice SliceOf(std::size_t count, std::size_t piece, std::size_t pieces) {
  return {count * piece / pieces, count * (piece + 1) / pieces};
}

template <typename T, typename Sound>
bool AllInSlice(const SharedArray<T>& items, std::size_t piece, std::size_t pieces, Sound sound) {
  const Slice slice = SliceOf(items.size(), piece, pieces);
  return std::all_of(items.begin() + slice.begin, items.begin() + slice.end, sound);
}

// A range array is sound when its first range starts at the lowest address, each range's row is
// a row or none and the starts ascend.
template <typename Range>
bool StartsAtLowest(const SharedArray<Range>& ranges) {
  using Start = std::remove_cvref_t<decltype(ranges[0].start)>;
  return !ranges.empty() && ranges[0].start == Start{};
}

// The rows and the starts of one slice, each start against the one before it, in the slice or not.
template <typename Range>
bool RangesAreSound(const SharedArray<Range>& ranges, std::size_t rows, std::size_t piece,
                    std::size_t pieces) {
  const Slice slice = SliceOf(ranges.size(), piece, pieces);
  for (std::size_t i = slice.begin; i < slice.end; ++i) {
    if (!IsRowOrNone(ranges[i].row, rows) || (i > 0 && !(ranges[i - 1].start < ranges[i].start))) {
      return false;
    }
  }
  return true;
}

// A block index's arrays, of the sizes their values need, the values not yet checked.
std::optional<BlockIndex> GetBlockIndexArrays(const Reader& reader, Section first,
                                              std::size_t rows) {
  auto ranges = reader.Get<BlockIndex::Range>(first);
  auto prefixes = reader.Get<BlockIndex::Prefix>(static_cast<Section>(first + 1));
  auto part_owners = reader.Get<std::uint32_t>(static_cast<Section>(first + 2));
  auto code_of_row = reader.Get<CodeId>(static_cast<Section>(first + 3));
  if (!ranges || !prefixes || !part_owners || !code_of_row || prefixes->size() != 1U << 16 ||
      !StartsAtLowest(*ranges) || code_of_row->size() != rows) {
    return std::nullopt;
  }
  return BlockIndex{std::move(*ranges), std::move(*prefixes), std::move(*part_owners),
                    std::move(*code_of_row)};
}

// Whether the values of the `piece`th of `pieces` slices of each array are sound: the index is
// when those of every slice are.
bool BlockIndexSliceIsSound(const BlockIndex& index, std::size_t rows, std::size_t codes,
                            std::size_t piece, std::size_t pieces) {
  const std::size_t parts = index.part_owners.size();
  const std::size_t ranges = index.ranges.size();
  return RangesAreSound(index.ranges, rows, piece, pieces) &&
         AllInSlice(index.code_of_row, piece, pieces, [&](CodeId code) { return code < codes; }) &&
         AllInSlice(index.prefixes, piece, pieces,
                    [&](const BlockIndex::Prefix& prefix) {
                      return prefix.parts == 0
                                 ? IsRowOrNone(prefix.row_or_first_part, rows)
                                 : prefix.parts >= 2 && prefix.parts <= 1U << 16 &&
                                       std::has_single_bit(prefix.parts) && prefix.parts <= parts &&
                                       prefix.row_or_first_part <= parts - prefix.parts;
                    }) &&
         AllInSlice(index.part_owners, piece, pieces, [&](std::uint32_t owner) {
           return IsRowOrNone(owner, rows) ||
                  (owner >= BlockIndex::kSearchFrom && owner - BlockIndex::kSearchFrom < ranges);
         });
}

std::optional<BlockIndex> GetBlockIndex(const Reader& reader, Section first, std::size_t rows,
                                        std::size_t codes) {
  auto index = GetBlockIndexArrays(reader, first, rows);
  if (!index || !BlockIndexSliceIsSound(*index, rows, codes, 0, 1)) {
    return std::nullopt;
  }
  return index;
}

bool IsCodeOrNone(std::uint32_t code, std::size_t codes) {
  return code == CodeIndex::kNoCode || (code < CodeIndex::kNoCode && code < codes);
}

// A prefix entry of the code index: a code, or parts within the parts' array.
bool SoundCodePrefix(std::uint32_t entry, std::size_t parts, std::size_t codes) {
  if ((entry & CodeIndex::kWhole) != 0) {
    return (entry & ~CodeIndex::kWhole) <= 0xFFFFU && IsCodeOrNone(entry & 0xFFFFU, codes);
  }
  const std::uint32_t part_bits = entry & CodeIndex::kPartBitsMask;
  const std::size_t first = entry >> CodeIndex::kPartBitsWidth;
  return part_bits >= 1 && part_bits <= 16 && first <= parts &&
         (std::size_t{1} << part_bits) <= parts - first;
}

// The code index's arrays, of the sizes their values need; both empty when the file holds no
// code index (the answers then come from the block index).
std::optional<CodeIndex> GetCodeIndexArrays(const Reader& reader, std::size_t codes) {
  auto prefixes = reader.Get<std::uint32_t>(kCodePrefixes);
  auto parts = reader.Get<std::uint16_t>(kCodeParts);
  if (!prefixes || !parts) {
    return std::nullopt;
  }
  if (prefixes->empty()) {
    return parts->empty() ? std::optional(CodeIndex{}) : std::nullopt;
  }
  // Its codes are 16 bits wide, two values taken for marks.
  if (prefixes->size() != 1U << 16 || codes > CodeIndex::kNoCode) {
    return std::nullopt;
  }
  return CodeIndex{std::move(*prefixes), std::move(*parts)};
}

bool CodeIndexSliceIsSound(const CodeIndex& index, std::size_t codes, std::size_t piece,
                           std::size_t pieces) {
  return AllInSlice(index.prefixes, piece, pieces,
                    [&](std::uint32_t entry) {
                      return SoundCodePrefix(entry, index.parts.size(), codes);
                    }) &&
         AllInSlice(index.parts, piece, pieces, [&](std::uint16_t part) {
           return part == CodeIndex::kAskRows || IsCodeOrNone(part, codes);
         });
}

// The code index, every value checked.
std::optional<CodeIndex> GetCodeIndex(const Reader& reader, std::size_t codes) {
  auto index = GetCodeIndexArrays(reader, codes);
  if (!index || !CodeIndexSliceIsSound(*index, codes, 0, 1)) {
    return std::nullopt;
  }
  return index;
}

// The IPv6 index's arrays, of the sizes their values need, the values not yet checked.
std::optional<Ipv6Index> GetIpv6IndexArrays(const Reader& reader, std::size_t rows) {
  auto ranges = reader.Get<Ipv6Index::Range>(kIpv6Ranges);
  auto entries = reader.Get<std::uint32_t>(kIpv6Entries);
  auto nodes = reader.Get<Ipv6Index::Node>(kIpv6Nodes);
  auto code_of_row = reader.Get<CodeId>(kIpv6Codes);
  if (!ranges || !entries || !nodes || !code_of_row || entries->size() < 1U << 16 ||
      !StartsAtLowest(*ranges) || code_of_row->size() != rows) {
    return std::nullopt;
  }
  return Ipv6Index{std::move(*ranges), std::move(*entries), std::move(*nodes),
                   std::move(*code_of_row)};
}

// Whether a node's table lies within the entries and within the address's first word.
bool NodeIsPlaced(const Ipv6Index::Node& node, std::size_t entries) {
  return node.bits >= 1 && node.bits <= 32 && node.from + node.bits <= 64 &&
         node.first_entry <= entries && (std::size_t{1} << node.bits) <= entries - node.first_entry;
}

// The values of one slice of the ranges, the codes and the top table's entries, and of each
// node its place and one slice of its entries: every slice checks every node's place, so that
// none of them reads past the entries whatever the others find.
bool Ipv6IndexSliceIsSound(const Ipv6Index& index, std::size_t rows, std::size_t codes,
                           std::size_t piece, std::size_t pieces) {
  const SharedArray<std::uint32_t>& entries = index.entries;
  const SharedArray<Ipv6Index::Node>& nodes = index.nodes;
  // An entry is a row, none, a split between two ranges, a search from a range, or a node; a
  // node's entries lead only to nodes after it, so that every search ends.
  const auto sound_entry = [&](std::uint32_t entry, std::size_t first_node) {
    if (entry >= Ipv6Index::kSplitAt) {
      return entry == Ipv6Index::kNoRow ||
             entry - Ipv6Index::kSplitAt + std::size_t{1} < index.ranges.size();
    }
    if (entry >= Ipv6Index::kSearchFrom) {
      return entry - Ipv6Index::kSearchFrom < index.ranges.size();
    }
    if (entry >= Ipv6Index::kNode) {
      return entry - Ipv6Index::kNode >= first_node && entry - Ipv6Index::kNode < nodes.size();
    }
    return entry < rows;
  };
  if (!RangesAreSound(index.ranges, rows, piece, pieces) ||
      !AllInSlice(index.code_of_row, piece, pieces, [&](CodeId code) { return code < codes; })) {
    return false;
  }
  const Slice top = SliceOf(std::size_t{1} << 16, piece, pieces);
  for (std::size_t entry = top.begin; entry < top.end; ++entry) {
    if (!sound_entry(entries[entry], 0)) {
      return false;
    }
  }
  for (std::size_t node = 0; node < nodes.size(); ++node) {
    const Ipv6Index::Node& place = nodes[node];
    if (!NodeIsPlaced(place, entries.size())) {
      return false;
    }
    const Slice own = SliceOf(std::size_t{1} << place.bits, piece, pieces);
    for (std::size_t entry = own.begin; entry < own.end; ++entry) {
      if (!sound_entry(entries[place.first_entry + entry], node + 1)) {
        return false;
      }
    }
  }
  return true;
}

template <typename Block>
bool RowsAreSound(const SharedArray<Block>& rows, std::size_t details) {
  return std::all_of(rows.begin(), rows.end(), [&](const Block& block) {
    const bool date_known = (block.date & BlockTable::kDateNumber) != 0 || block.date < details;
    return block.registry < kRegistryFiles.size() && block.status < details && date_known;
  });
}

}  // namespace

bool WriteKeptIndexBytes(const AddressDatabase& database, const FolderStamps& stamps,
                         const KeptIndexSink& write) {
  Writer writer;
  const auto add_block_index = [&](Section first, const BlockIndex& index) {
    writer.Add(first, index.ranges.span());
    writer.Add(static_cast<Section>(first + 1), index.prefixes.span());
    writer.Add(static_cast<Section>(first + 2), index.part_owners.span());
    writer.Add(static_cast<Section>(first + 3), index.code_of_row.span());
  };
  add_block_index(kIpv4Ranges, database.index);
  writer.Add(kCodePrefixes, database.code_index.prefixes.span());
  writer.Add(kCodeParts, database.code_index.parts.span());
  writer.Add(kIpv6Ranges, database.ipv6_index.ranges.span());
  writer.Add(kIpv6Entries, database.ipv6_index.entries.span());
  writer.Add(kIpv6Nodes, database.ipv6_index.nodes.span());
  writer.Add(kIpv6Codes, database.ipv6_index.code_of_row.span());
  add_block_index(kAsnRanges, database.asn_index);
  writer.Add(kRows, database.rows.span());
  writer.Add(kIpv6Rows, database.ipv6_rows.span());
  writer.Add(kAsnRows, database.asn_rows.span());
  writer.AddTexts(kCodeEnds, database.codes);
  writer.AddTexts(kNameEnds, database.names);
  writer.AddTexts(kDetailEnds, database.details);
  return writer.Write(stamps, write);
}

std::vector<std::byte> KeptIndexBytes(const AddressDatabase& database, const FolderStamps& stamps) {
  std::vector<std::byte> bytes;
  WriteKeptIndexBytes(database, stamps, [&](std::size_t offset, std::span<const std::byte> part) {
    if (bytes.size() < offset + part.size()) {
      bytes.resize(offset + part.size());
    }
    std::memcpy(bytes.data() + offset, part.data(), part.size());
    return true;
  });
  return bytes;
}

namespace {

// The header of `bytes` when it is of this format and version, names `stamps` and matches its
// checksum, which covers the segment sums too; none otherwise.
std::optional<Header> CheckedHeader(std::span<const std::byte> bytes, const FolderStamps& stamps,
                                    const KeptIndexFill& fill) {
  Header header{};
  if (bytes.size() < sizeof header || (fill && !fill(0, sizeof header))) {
    return std::nullopt;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.magic != kMagic || header.version != kVersion || header.layout != kLayout ||
      header.file_size != bytes.size() || header.stamps != stamps ||
      header.code_page != SystemCodePage()) {
    return std::nullopt;
  }
  const auto sums = SegmentSumBytes(bytes, header);
  if (!sums || (fill && !fill(header.sections[kSegmentSums].offset, sums->size())) ||
      header.checksum != HeaderChecksum(header, *sums)) {
    return std::nullopt;
  }
  return header;
}

// The row of the last range from `first` on that starts at or below `address`, as the searches
// find it: each range read checked and ascending, and all of them checked when the walk goes past
// the few steps a search takes before it searches the rest; none when a check fails.
template <typename Range, typename Address>
std::optional<std::uint32_t> CheckedRangeWalk(const SharedArray<Range>& ranges, SegmentCheck& check,
                                              std::size_t first, Address address) {
  std::size_t range = first;
  if (range >= ranges.size() || !check.Holds(&ranges[range], sizeof(Range)) ||
      address < ranges[range].start) {
    return std::nullopt;
  }
  while (range + 1 < ranges.size()) {
    const Range& next = ranges[range + 1];
    if (!check.Holds(&next, sizeof next) || !(ranges[range].start < next.start)) {
      return std::nullopt;
    }
    if (address < next.start) {
      break;
    }
    ++range;
  }
  if (range - first >= 8 && !check.HoldsAll(ranges)) {
    return std::nullopt;
  }
  return ranges[range].row;
}

// Whether `owner` is no row, or a row whose code lies in a checked segment.
bool CodeOfRowHolds(const SharedArray<CodeId>& code_of_row, SegmentCheck& check,
                    std::uint32_t owner) {
  return owner == BlockIndex::kNoRow ||
         (owner < code_of_row.size() && check.Holds(&code_of_row[owner], sizeof(CodeId)));
}

// `owner`, when its code lies in a checked segment and `index`'s own search finds it too.
template <typename Index, typename Address>
std::optional<std::uint32_t> ConfirmedOwner(const Index& index, SegmentCheck& check,
                                            std::uint32_t owner, Address address) {
  if (!CodeOfRowHolds(index.code_of_row, check, owner) || OwnerRow(index, address) != owner) {
    return std::nullopt;
  }
  return owner;
}

// The owner row of `address` as OwnerRow finds it, reached through reads that are each checked
// against the index's bounds and segment sums before their value is used; none when a check
// fails or OwnerRow would find another row.
std::optional<std::uint32_t> CheckedOwnerRow(const BlockIndex& index, SegmentCheck& check,
                                             std::uint32_t address) {
  if (index.prefixes.size() != 1U << 16) {
    return std::nullopt;
  }
  const BlockIndex::Prefix& prefix = index.prefixes[address >> 16];
  if (!check.Holds(&prefix, sizeof prefix)) {
    return std::nullopt;
  }
  std::uint32_t owner = prefix.row_or_first_part;
  if (prefix.parts != 0) {
    if (prefix.parts < 2 || prefix.parts > 1U << 16 || !std::has_single_bit(prefix.parts) ||
        prefix.parts > index.part_owners.size() ||
        prefix.row_or_first_part > index.part_owners.size() - prefix.parts) {
      return std::nullopt;
    }
    const std::uint32_t& part =
        index.part_owners[prefix.row_or_first_part + (((address & 0xFFFFU) * prefix.parts) >> 16)];
    if (!check.Holds(&part, sizeof part)) {
      return std::nullopt;
    }
    owner = part;
  }
  if (owner - BlockIndex::kSearchFrom < BlockIndex::kNoRow - BlockIndex::kSearchFrom) {
    const auto row =
        CheckedRangeWalk(index.ranges, check, owner - BlockIndex::kSearchFrom, address);
    if (!row) {
      return std::nullopt;
    }
    owner = *row;
  }
  return ConfirmedOwner(index, check, owner, address);
}

// The owner row of `address` as the IPv6 index's OwnerRow finds it, reached through reads that
// are each checked against the index's bounds and segment sums before their value is used, each
// node step going to a node after the current one so that no walk can loop; none when a check
// fails or OwnerRow would find another row.
std::optional<std::uint32_t> CheckedIpv6OwnerRow(const Ipv6Index& index, SegmentCheck& check,
                                                 Ipv6Address address) {
  if (index.entries.size() < 1U << 16) {
    return std::nullopt;
  }
  const std::uint32_t* entry = &index.entries[address.high >> 48];
  if (!check.Holds(entry, sizeof *entry)) {
    return std::nullopt;
  }
  std::size_t first_node = 0;
  while (*entry - Ipv6Index::kNode < Ipv6Index::kSearchFrom - Ipv6Index::kNode) {
    const std::size_t at = *entry - Ipv6Index::kNode;
    if (at < first_node || at >= index.nodes.size() ||
        !check.Holds(&index.nodes[at], sizeof(Ipv6Index::Node))) {
      return std::nullopt;
    }
    const Ipv6Index::Node node = index.nodes[at];
    if (!NodeIsPlaced(node, index.entries.size())) {
      return std::nullopt;
    }
    entry = &index.entries[node.first_entry + ((address.high << node.from) >> (64 - node.bits))];
    if (!check.Holds(entry, sizeof *entry)) {
      return std::nullopt;
    }
    first_node = at + 1;
  }
  std::uint32_t owner = *entry;
  if (owner != Ipv6Index::kNoRow && owner >= Ipv6Index::kSplitAt) {
    const std::size_t below = owner - Ipv6Index::kSplitAt;
    if (below + 1 >= index.ranges.size() ||
        !check.Holds(&index.ranges[below], 2 * sizeof(Ipv6Index::Range))) {
      return std::nullopt;
    }
    owner = address < index.ranges[below + 1].start ? index.ranges[below].row
                                                    : index.ranges[below + 1].row;
  } else if (owner != Ipv6Index::kNoRow && owner >= Ipv6Index::kSearchFrom) {
    const auto row = CheckedRangeWalk(index.ranges, check, owner - Ipv6Index::kSearchFrom, address);
    if (!row) {
      return std::nullopt;
    }
    owner = *row;
  }
  return ConfirmedOwner(index, check, owner, address);
}

// The code of `address` as CodeOfAddress finds it, reached through reads that are each
// checked against the index's bounds and segment sums before their value is used, `owner_code`
// standing for the block index's answer; none when a check fails, the code is not that answer
// or CodeOfAddress would find another.
std::optional<std::uint32_t> CheckedCode(const CodeIndex& index, const BlockIndex& rows,
                                         SegmentCheck& check, std::size_t codes,
                                         std::uint32_t owner_code, std::uint32_t address) {
  if (index.prefixes.size() != 1U << 16) {
    return std::nullopt;
  }
  const std::uint32_t& prefix = index.prefixes[address >> 16];
  if (!check.Holds(&prefix, sizeof prefix) || !SoundCodePrefix(prefix, index.parts.size(), codes)) {
    return std::nullopt;
  }
  std::uint32_t code = prefix & 0xFFFFU;
  if ((prefix & CodeIndex::kWhole) == 0) {
    const std::uint16_t& part =
        index.parts[(prefix >> CodeIndex::kPartBitsWidth) +
                    ((address & 0xFFFFU) >> (16 - (prefix & CodeIndex::kPartBitsMask)))];
    if (!check.Holds(&part, sizeof part)) {
      return std::nullopt;
    }
    code = part == CodeIndex::kAskRows ? owner_code : part;
  }
  if (code != owner_code || CodeOfAddress(index, rows, address) != code) {
    return std::nullopt;
  }
  return code;
}

// Whether the section is sound and its bytes match the sums of the segments they lie in.
template <typename T>
bool SectionHolds(const Reader& reader, SegmentCheck& check, Section section) {
  const auto items = reader.Get<T>(section);
  return items && check.HoldsAll(*items);
}

}  // namespace

std::optional<AddressDatabase> ReadKeptIndexFor(std::span<const std::byte> bytes,
                                                std::shared_ptr<const void> keeper,
                                                const FolderStamps& stamps,
                                                std::span<const std::uint32_t> addresses,
                                                const KeptIndexFill& fill) {
  return ReadKeptIndexFor(bytes, std::move(keeper), stamps, PlainQueries{addresses, {}, {}}, fill);
}

std::optional<AddressDatabase> ReadKeptIndexFor(std::span<const std::byte> bytes,
                                                std::shared_ptr<const void> keeper,
                                                const FolderStamps& stamps,
                                                const PlainQueries& queries,
                                                const KeptIndexFill& fill) {
  const auto header = CheckedHeader(bytes, stamps, fill);
  if (!header) {
    return std::nullopt;
  }
  SegmentCheck check(SummedBytes(bytes, *header), *SegmentSumBytes(bytes, *header), fill);
  const Reader reader(bytes, *header, std::move(keeper));
  auto rows = reader.Get<AddressBlock>(kRows);
  auto ranges = reader.Get<BlockIndex::Range>(kIpv4Ranges);
  auto prefixes = reader.Get<BlockIndex::Prefix>(kIpv4Prefixes);
  auto part_owners = reader.Get<std::uint32_t>(kIpv4PartOwners);
  auto code_of_row = reader.Get<CodeId>(kIpv4Codes);
  auto code_ends = reader.Get<std::uint32_t>(kCodeEnds);
  auto code_bytes = reader.Get<char>(kCodeBytes);
  auto name_ends = reader.Get<std::uint32_t>(kNameEnds);
  auto name_bytes = reader.Get<char>(kNameBytes);
  // The code and name tables are small: checked whole before their values are read.
  if (!rows || !ranges || !prefixes || !part_owners || !code_of_row || !code_ends || !code_bytes ||
      !name_ends || !name_bytes || code_of_row->size() != rows->size() ||
      !check.HoldsAll(*code_ends) || !check.HoldsAll(*code_bytes) || !check.HoldsAll(*name_ends) ||
      !check.HoldsAll(*name_bytes)) {
    return std::nullopt;
  }
  auto codes = reader.GetTexts(kCodeEnds);
  auto names = reader.GetTexts(kNameEnds);
  if (!codes || !names || names->size() != codes->size()) {
    return std::nullopt;
  }
  AddressDatabase database;
  database.index = BlockIndex{std::move(*ranges), std::move(*prefixes), std::move(*part_owners),
                              std::move(*code_of_row)};
  auto code_prefixes = reader.Get<std::uint32_t>(kCodePrefixes);
  auto code_parts = reader.Get<std::uint16_t>(kCodeParts);
  if (!code_prefixes || !code_parts) {
    return std::nullopt;
  }
  // Without a code index the answers come from the block index; with one, both must agree.
  if (!code_prefixes->empty()) {
    if (codes->size() > CodeIndex::kNoCode) {
      return std::nullopt;
    }
    database.code_index = CodeIndex{std::move(*code_prefixes), std::move(*code_parts)};
  }
  for (const std::uint32_t address : queries.ipv4) {
    const auto row = CheckedOwnerRow(database.index, check, address);
    if (!row || (*row != BlockIndex::kNoRow && database.index.code_of_row[*row] >= codes->size())) {
      return std::nullopt;
    }
    if (!database.code_index.prefixes.empty()) {
      const std::uint32_t owner_code =
          *row == BlockIndex::kNoRow ? CodeIndex::kNoCode : database.index.code_of_row[*row];
      if (!CheckedCode(database.code_index, database.index, check, codes->size(), owner_code,
                       address)) {
        return std::nullopt;
      }
    }
  }
  if (!queries.ipv6.empty()) {
    const auto ipv6_rows = reader.Get<Ipv6Block>(kIpv6Rows);
    auto ipv6_ranges = reader.Get<Ipv6Index::Range>(kIpv6Ranges);
    auto entries = reader.Get<std::uint32_t>(kIpv6Entries);
    auto nodes = reader.Get<Ipv6Index::Node>(kIpv6Nodes);
    auto ipv6_codes = reader.Get<CodeId>(kIpv6Codes);
    if (!ipv6_rows || !ipv6_ranges || !entries || !nodes || !ipv6_codes ||
        ipv6_codes->size() != ipv6_rows->size()) {
      return std::nullopt;
    }
    database.ipv6_index = Ipv6Index{std::move(*ipv6_ranges), std::move(*entries), std::move(*nodes),
                                    std::move(*ipv6_codes)};
    for (const Ipv6Address address : queries.ipv6) {
      const auto row = CheckedIpv6OwnerRow(database.ipv6_index, check, address);
      if (!row ||
          (*row != Ipv6Index::kNoRow && database.ipv6_index.code_of_row[*row] >= codes->size())) {
        return std::nullopt;
      }
    }
  }
  if (!queries.as_numbers.empty()) {
    const auto asn_rows = reader.Get<AddressBlock>(kAsnRows);
    auto asn_ranges = reader.Get<BlockIndex::Range>(kAsnRanges);
    auto asn_prefixes = reader.Get<BlockIndex::Prefix>(kAsnPrefixes);
    auto asn_part_owners = reader.Get<std::uint32_t>(kAsnPartOwners);
    auto asn_codes = reader.Get<CodeId>(kAsnCodes);
    if (!asn_rows || !asn_ranges || !asn_prefixes || !asn_part_owners || !asn_codes ||
        asn_codes->size() != asn_rows->size()) {
      return std::nullopt;
    }
    database.asn_index = BlockIndex{std::move(*asn_ranges), std::move(*asn_prefixes),
                                    std::move(*asn_part_owners), std::move(*asn_codes)};
    for (const std::uint32_t number : queries.as_numbers) {
      const auto row = CheckedOwnerRow(database.asn_index, check, number);
      if (!row ||
          (*row != BlockIndex::kNoRow && database.asn_index.code_of_row[*row] >= codes->size())) {
        return std::nullopt;
      }
    }
  }
  database.codes = std::move(*codes);
  database.names = std::move(*names);
  PairCodeTexts(database);
  return database;
}

std::optional<AddressDatabase> ReadKeptIndex(std::span<const std::byte> bytes,
                                             std::shared_ptr<const void> keeper,
                                             const FolderStamps& stamps) {
  const auto header_checked = CheckedHeader(bytes, stamps, {});
  if (!header_checked) {
    return std::nullopt;
  }
  const Header& header = *header_checked;
  const std::span<const std::byte> summed = SummedBytes(bytes, header);
  const std::span<const std::byte> sums = *SegmentSumBytes(bytes, header);
  const Reader reader(bytes, header, std::move(keeper));
  auto rows = reader.Get<AddressBlock>(kRows);
  auto ipv6_rows = reader.Get<Ipv6Block>(kIpv6Rows);
  auto asn_rows = reader.Get<AddressBlock>(kAsnRows);
  auto codes = reader.GetTexts(kCodeEnds);
  auto names = reader.GetTexts(kNameEnds);
  auto details = reader.GetTexts(kDetailEnds);
  if (!rows || !ipv6_rows || !asn_rows || !codes || !names || !details ||
      names->size() != codes->size()) {
    return std::nullopt;
  }
  auto index = GetBlockIndexArrays(reader, kIpv4Ranges, rows->size());
  auto code_index = GetCodeIndexArrays(reader, codes->size());
  auto ipv6_index = GetIpv6IndexArrays(reader, ipv6_rows->size());
  if (!index || !code_index || !ipv6_index) {
    return std::nullopt;
  }
  // The sums and the checks of the values are passes over arrays of a few megabytes each,
  // independent of each other, so they run side by side; an index that fails any is not used,
  // and every check stays within the bytes whatever they hold. The longest passes, the sums and
  // the checks of the IPv6, IPv4 and code indexes, are cut into slices of a fraction of a
  // millisecond, so that the threads end close together.
  const unsigned threads = std::min(UsableProcessors(), kMostCheckingThreads);
  const std::size_t segments = (summed.size() + kSegmentSize - 1) / kSegmentSize;
  const std::size_t slices = std::min<std::size_t>(segments, 2 * std::size_t{threads});
  const std::size_t pieces = 2 * std::size_t{threads};
  std::vector<char> slice_sound(slices, 0);
  std::vector<char> piece_sound(3 * pieces, 0);
  bool rows_sound = false;
  bool ipv6_rows_sound = false;
  bool asn_rows_sound = false;
  std::optional<BlockIndex> asn_index;
  // The longest first, so that the shorter ones fill the threads around them.
  std::vector<std::function<void()>> checks = {
      [&] { asn_index = GetBlockIndex(reader, kAsnRanges, asn_rows->size(), codes->size()); },
      [&] { rows_sound = RowsAreSound(*rows, details->size()); },
  };
  for (std::size_t slice = 0; slice < slices; ++slice) {
    checks.emplace_back([&, slice] {
      slice_sound[slice] = static_cast<char>(
          SegmentsMatch(summed, sums, slice * segments / slices, (slice + 1) * segments / slices));
    });
  }
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    checks.emplace_back([&, piece] {
      piece_sound[piece] = static_cast<char>(
          Ipv6IndexSliceIsSound(*ipv6_index, ipv6_rows->size(), codes->size(), piece, pieces));
    });
  }
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    checks.emplace_back([&, piece] {
      piece_sound[pieces + piece] = static_cast<char>(
          BlockIndexSliceIsSound(*index, rows->size(), codes->size(), piece, pieces));
    });
  }
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    checks.emplace_back([&, piece] {
      piece_sound[2 * pieces + piece] =
          static_cast<char>(CodeIndexSliceIsSound(*code_index, codes->size(), piece, pieces));
    });
  }
  checks.insert(checks.end(),
                {
                    [&] {
                      ipv6_rows_sound = RowsAreSound(*ipv6_rows, details->size()) &&
                                        std::all_of(ipv6_rows->begin(), ipv6_rows->end(),
                                                    [](const Ipv6Block& block) {
                                                      return block.prefix_length <= 128;
                                                    });
                    },
                    [&] { asn_rows_sound = RowsAreSound(*asn_rows, details->size()); },
                });
  RunSideBySide(checks, threads);
  const auto all_sound = [](const std::vector<char>& sound) {
    return std::all_of(sound.begin(), sound.end(), [](char each) { return each != 0; });
  };
  if (!all_sound(slice_sound) || !all_sound(piece_sound) || !rows_sound || !ipv6_rows_sound ||
      !asn_rows_sound || !asn_index) {
    return std::nullopt;
  }
  AddressDatabase database;
  database.index = std::move(*index);
  database.code_index = std::move(*code_index);
  database.ipv6_index = std::move(*ipv6_index);
  database.asn_index = std::move(*asn_index);
  database.rows = std::move(*rows);
  database.ipv6_rows = std::move(*ipv6_rows);
  database.asn_rows = std::move(*asn_rows);
  database.codes = std::move(*codes);
  database.names = std::move(*names);
  database.details = std::move(*details);
  PairCodeTexts(database);
  return database;
}

std::optional<AddressDatabase> ReadKeptIpv4Index(std::span<const std::byte> bytes,
                                                 std::shared_ptr<const void> keeper,
                                                 const FolderStamps& stamps) {
  const auto header = CheckedHeader(bytes, stamps, {});
  if (!header) {
    return std::nullopt;
  }
  SegmentCheck check(SummedBytes(bytes, *header), *SegmentSumBytes(bytes, *header), {});
  const Reader reader(bytes, *header, std::move(keeper));
  // The rows themselves are not read: the index's checks need only how many there are.
  const auto rows = reader.Get<AddressBlock>(kRows);
  if (!rows || !SectionHolds<BlockIndex::Range>(reader, check, kIpv4Ranges) ||
      !SectionHolds<BlockIndex::Prefix>(reader, check, kIpv4Prefixes) ||
      !SectionHolds<std::uint32_t>(reader, check, kIpv4PartOwners) ||
      !SectionHolds<CodeId>(reader, check, kIpv4Codes) ||
      !SectionHolds<std::uint32_t>(reader, check, kCodePrefixes) ||
      !SectionHolds<std::uint16_t>(reader, check, kCodeParts) ||
      !SectionHolds<std::uint32_t>(reader, check, kCodeEnds) ||
      !SectionHolds<char>(reader, check, kCodeBytes) ||
      !SectionHolds<std::uint32_t>(reader, check, kNameEnds) ||
      !SectionHolds<char>(reader, check, kNameBytes)) {
    return std::nullopt;
  }
  auto codes = reader.GetTexts(kCodeEnds);
  auto names = reader.GetTexts(kNameEnds);
  if (!codes || !names || names->size() != codes->size()) {
    return std::nullopt;
  }
  auto index = GetBlockIndex(reader, kIpv4Ranges, rows->size(), codes->size());
  auto code_index = GetCodeIndex(reader, codes->size());
  if (!index || !code_index) {
    return std::nullopt;
  }
  AddressDatabase database;
  database.index = std::move(*index);
  database.code_index = std::move(*code_index);
  database.codes = std::move(*codes);
  database.names = std::move(*names);
  PairCodeTexts(database);
  return database;
}

std::optional<FolderStamps> StampsInKeptIndex(std::span<const std::byte> bytes) {
  Header header{};
  if (bytes.size() < sizeof header) {
    return std::nullopt;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  return header.stamps;
}

void SealKeptIndex(std::span<std::byte> bytes) {
  Header header{};
  if (bytes.size() < sizeof header) {
    return;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  const auto sums = SegmentSumBytes(bytes, header);
  if (!sums) {
    return;
  }
  const std::vector<std::uint64_t> fresh = SegmentSumsOf(SummedBytes(bytes, header));
  // With no bytes summed there are no sums, and no memory to copy them from.
  if (!sums->empty()) {
    std::memcpy(bytes.data() + header.sections[kSegmentSums].offset, fresh.data(), sums->size());
  }
  const std::uint64_t checksum = HeaderChecksum(header, *sums);
  std::memcpy(bytes.data() + offsetof(Header, checksum), &checksum, sizeof checksum);
}

}  // namespace zorvik
