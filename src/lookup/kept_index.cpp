#include "lookup/kept_index.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/checksum.hpp"
#include "data/text_decoder.hpp"

namespace zorvik {
namespace {

constexpr std::array<char, 8> kMagic{'Z', 'O', 'R', 'V', 'I', 'X', '\r', '\n'};
constexpr std::uint32_t kVersion = 2;
// The sizes of the records, which the compiler decides: an index of another build whose records
// differ is not read.
constexpr std::uint32_t kLayout = sizeof(AddressBlock) | sizeof(Ipv6Block) << 8 |
                                  sizeof(Ipv6Index::Range) << 16 | sizeof(Ipv6Index::Node) << 24;
constexpr std::size_t kAlignment = 64;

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
  kRows,
  kIpv6Rows,
  kAsnRows,
  kCodeEnds,
  kCodeBytes,
  kNameEnds,
  kNameBytes,
  kDetailEnds,
  kDetailBytes,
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
  std::uint64_t checksum;  // of the bytes after this field, to the end of the file
  FolderStamps stamps;
  // The code page the files' text was decoded in: on Windows an index built under another
  // reads the country names wrongly, so it is stale there.
  std::uint32_t code_page;
  std::array<SectionPlace, kSectionCount> sections;
};
constexpr std::size_t kChecksumEnd = offsetof(Header, checksum) + sizeof(std::uint64_t);

class Writer {
 public:
  Writer() : bytes_(sizeof(Header)) {}

  template <typename T>
  void Add(Section section, std::span<const T> items) {
    bytes_.resize((bytes_.size() + kAlignment - 1) / kAlignment * kAlignment);
    header_.sections[section] = {bytes_.size(), items.size_bytes()};
    const auto* first = reinterpret_cast<const std::byte*>(items.data());
    bytes_.insert(bytes_.end(), first, first + items.size_bytes());
  }
  void AddTexts(Section ends, const TextTable& texts) {
    Add(ends, texts.ends.span());
    Add(static_cast<Section>(ends + 1), texts.bytes.span());
  }

  std::vector<std::byte> Finish(const FolderStamps& stamps) {
    header_.magic = kMagic;
    header_.version = kVersion;
    header_.layout = kLayout;
    header_.file_size = bytes_.size();
    header_.stamps = stamps;
    header_.code_page = SystemCodePage();
    std::memcpy(bytes_.data(), &header_, sizeof header_);
    header_.checksum = ContentChecksum(std::span(bytes_).subspan(kChecksumEnd));
    std::memcpy(bytes_.data() + offsetof(Header, checksum), &header_.checksum,
                sizeof header_.checksum);
    return std::move(bytes_);
  }

 private:
  Header header_{};
  std::vector<std::byte> bytes_;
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

bool CodesAreKnown(const SharedArray<CodeId>& code_of_row, std::size_t rows, std::size_t codes) {
  return code_of_row.size() == rows && std::all_of(code_of_row.begin(), code_of_row.end(),
                                                   [&](CodeId code) { return code < codes; });
}

template <typename Range>
bool RangesAreSound(const SharedArray<Range>& ranges, std::size_t rows) {
  using Start = std::remove_cvref_t<decltype(ranges[0].start)>;
  if (ranges.empty() || !(ranges[0].start == Start{})) {
    return false;
  }
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (!IsRowOrNone(ranges[i].row, rows) || (i > 0 && !(ranges[i - 1].start < ranges[i].start))) {
      return false;
    }
  }
  return true;
}

std::optional<BlockIndex> GetBlockIndex(const Reader& reader, Section first, std::size_t rows,
                                        std::size_t codes) {
  auto ranges = reader.Get<BlockIndex::Range>(first);
  auto prefixes = reader.Get<BlockIndex::Prefix>(static_cast<Section>(first + 1));
  auto part_owners = reader.Get<std::uint32_t>(static_cast<Section>(first + 2));
  auto code_of_row = reader.Get<CodeId>(static_cast<Section>(first + 3));
  if (!ranges || !prefixes || !part_owners || !code_of_row || prefixes->size() != 1U << 16 ||
      !RangesAreSound(*ranges, rows) || !CodesAreKnown(*code_of_row, rows, codes)) {
    return std::nullopt;
  }
  for (const BlockIndex::Prefix& prefix : *prefixes) {
    const bool sound = prefix.parts == 0
                           ? IsRowOrNone(prefix.row_or_first_part, rows)
                           : prefix.parts >= 2 && prefix.parts <= 1U << 16 &&
                                 std::has_single_bit(prefix.parts) &&
                                 prefix.parts <= part_owners->size() &&
                                 prefix.row_or_first_part <= part_owners->size() - prefix.parts;
    if (!sound) {
      return std::nullopt;
    }
  }
  for (const std::uint32_t owner : *part_owners) {
    if (!IsRowOrNone(owner, rows) &&
        (owner < BlockIndex::kSearchFrom || owner - BlockIndex::kSearchFrom >= ranges->size())) {
      return std::nullopt;
    }
  }
  return BlockIndex{std::move(*ranges), std::move(*prefixes), std::move(*part_owners),
                    std::move(*code_of_row)};
}

std::optional<Ipv6Index> GetIpv6Index(const Reader& reader, std::size_t rows, std::size_t codes) {
  auto ranges = reader.Get<Ipv6Index::Range>(kIpv6Ranges);
  auto entries = reader.Get<std::uint32_t>(kIpv6Entries);
  auto nodes = reader.Get<Ipv6Index::Node>(kIpv6Nodes);
  auto code_of_row = reader.Get<CodeId>(kIpv6Codes);
  if (!ranges || !entries || !nodes || !code_of_row || entries->size() < 1U << 16 ||
      !RangesAreSound(*ranges, rows) || !CodesAreKnown(*code_of_row, rows, codes)) {
    return std::nullopt;
  }
  // An entry is a row, none, a search from a range, or a node; a node's entries lead only to
  // nodes after it, so that every search ends.
  const auto sound_entry = [&](std::uint32_t entry, std::size_t first_node) {
    if (entry >= Ipv6Index::kSearchFrom) {
      return entry == Ipv6Index::kNoRow || entry - Ipv6Index::kSearchFrom < ranges->size();
    }
    if (entry >= Ipv6Index::kNode) {
      return entry - Ipv6Index::kNode >= first_node && entry - Ipv6Index::kNode < nodes->size();
    }
    return entry < rows;
  };
  for (std::size_t entry = 0; entry < 1U << 16; ++entry) {
    if (!sound_entry((*entries)[entry], 0)) {
      return std::nullopt;
    }
  }
  for (std::size_t node = 0; node < nodes->size(); ++node) {
    const Ipv6Index::Node& place = (*nodes)[node];
    if (place.bits < 1 || place.bits > 32 || place.from + place.bits > 128 ||
        place.first_entry > entries->size() ||
        (std::size_t{1} << place.bits) > entries->size() - place.first_entry) {
      return std::nullopt;
    }
    for (std::size_t entry = 0; entry < std::size_t{1} << place.bits; ++entry) {
      if (!sound_entry((*entries)[place.first_entry + entry], node + 1)) {
        return std::nullopt;
      }
    }
  }
  return Ipv6Index{std::move(*ranges), std::move(*entries), std::move(*nodes),
                   std::move(*code_of_row)};
}

template <typename Block>
bool RowsAreSound(const SharedArray<Block>& rows, std::size_t details) {
  return std::all_of(rows.begin(), rows.end(), [&](const Block& block) {
    const bool date_known = (block.date & BlockTable::kDateNumber) != 0 || block.date < details;
    return block.registry < kRegistryFiles.size() && block.status < details && date_known;
  });
}

}  // namespace

std::vector<std::byte> KeptIndexBytes(const AddressDatabase& database, const FolderStamps& stamps) {
  Writer writer;
  const auto add_block_index = [&](Section first, const BlockIndex& index) {
    writer.Add(first, index.ranges.span());
    writer.Add(static_cast<Section>(first + 1), index.prefixes.span());
    writer.Add(static_cast<Section>(first + 2), index.part_owners.span());
    writer.Add(static_cast<Section>(first + 3), index.code_of_row.span());
  };
  add_block_index(kIpv4Ranges, database.index);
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
  return writer.Finish(stamps);
}

std::optional<AddressDatabase> ReadKeptIndex(std::span<const std::byte> bytes,
                                             std::shared_ptr<const void> keeper,
                                             const FolderStamps& stamps) {
  Header header{};
  if (bytes.size() < sizeof header) {
    return std::nullopt;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.magic != kMagic || header.version != kVersion || header.layout != kLayout ||
      header.file_size != bytes.size() || header.stamps != stamps ||
      header.code_page != SystemCodePage() ||
      header.checksum != ContentChecksum(bytes.subspan(kChecksumEnd))) {
    return std::nullopt;
  }
  const Reader reader(bytes, header, std::move(keeper));
  AddressDatabase database;
  auto rows = reader.Get<AddressBlock>(kRows);
  auto ipv6_rows = reader.Get<Ipv6Block>(kIpv6Rows);
  auto asn_rows = reader.Get<AddressBlock>(kAsnRows);
  auto codes = reader.GetTexts(kCodeEnds);
  auto names = reader.GetTexts(kNameEnds);
  auto details = reader.GetTexts(kDetailEnds);
  if (!rows || !ipv6_rows || !asn_rows || !codes || !names || !details ||
      names->size() != codes->size() || !RowsAreSound(*rows, details->size()) ||
      !RowsAreSound(*ipv6_rows, details->size()) || !RowsAreSound(*asn_rows, details->size()) ||
      !std::all_of(ipv6_rows->begin(), ipv6_rows->end(),
                   [](const Ipv6Block& block) { return block.prefix_length <= 128; })) {
    return std::nullopt;
  }
  auto index = GetBlockIndex(reader, kIpv4Ranges, rows->size(), codes->size());
  auto ipv6_index = GetIpv6Index(reader, ipv6_rows->size(), codes->size());
  auto asn_index = GetBlockIndex(reader, kAsnRanges, asn_rows->size(), codes->size());
  if (!index || !ipv6_index || !asn_index) {
    return std::nullopt;
  }
  database.index = std::move(*index);
  database.ipv6_index = std::move(*ipv6_index);
  database.asn_index = std::move(*asn_index);
  database.rows = std::move(*rows);
  database.ipv6_rows = std::move(*ipv6_rows);
  database.asn_rows = std::move(*asn_rows);
  database.codes = std::move(*codes);
  database.names = std::move(*names);
  database.details = std::move(*details);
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
  if (bytes.size() < sizeof(Header)) {
    return;
  }
  const std::uint64_t checksum = ContentChecksum(bytes.subspan(kChecksumEnd));
  std::memcpy(bytes.data() + offsetof(Header, checksum), &checksum, sizeof checksum);
}

}  // namespace zorvik
