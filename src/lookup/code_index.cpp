#include "lookup/code_index.hpp"

#include <cstdint>
#include <utility>

namespace zorvik {
namespace {

// Part numbers above the width of the prefix entry's bits do not fit.
constexpr std::size_t kMostParts = std::size_t{1} << (31 - CodeIndex::kPartBitsWidth);

// The tables of a code index, as the prefix walk fills them.
struct CodeSink {
  std::span<const CodeIndexBuilder::CodeRange> ranges;
  FreshVector<std::uint32_t>& prefixes;
  FreshVector<std::uint16_t>& parts;
  bool& fits;

  [[nodiscard]] std::uint16_t ValueOf(std::size_t range) const {
    return static_cast<std::uint16_t>(ranges[range].code);
  }
  // The part is left to the block index, which searches it.
  static std::uint16_t MarkAfter(std::size_t /*range*/) { return CodeIndex::kAskRows; }
  void Whole(std::size_t prefix, std::size_t range) const {
    prefixes[prefix] = CodeIndex::kWhole | ranges[range].code;
  }
  std::uint16_t* Cut(std::size_t prefix, int part_bits) const {
    const std::size_t first = parts.size();
    const std::size_t count = std::size_t{1} << part_bits;
    if (first + count > kMostParts) {
      fits = false;
      return nullptr;
    }
    prefixes[prefix] = static_cast<std::uint32_t>(first << CodeIndex::kPartBitsWidth |
                                                  static_cast<std::size_t>(part_bits));
    parts.resize(first + count);
    return parts.data() + first;
  }
};

}  // namespace

CodeIndexBuilder::CodeIndexBuilder(std::span<const AddressBlock> rows, std::size_t codes,
                                   std::size_t ranges)
    : rows_(rows), fits_(codes <= CodeIndex::kNoCode), prefixes_(PrefixCuts::kPrefixes) {
  ranges_.reserve(ranges);
  parts_.reserve(PrefixCuts::LikelyParts(ranges));
}

CodeIndexBuilder::CodeIndexBuilder(const BlockIndex& index, std::size_t codes)
    : CodeIndexBuilder({}, codes, index.ranges.size()) {
  code_of_row_ = index.code_of_row.span();
}

void CodeIndexBuilder::Take(std::span<const BlockIndex::Range> ranges, bool last) {
  if (!fits_) {
    return;
  }
  // The block ranges with their rows' codes, neighbours of one code joined. Each is written
  // and kept only when its code differs from the one before, without a branch on that, and in
  // room made first, so that the loop keeps its place in registers.
  std::size_t size = ranges_.size();
  ranges_.resize(size + (ranges.size() - taken_));
  CodeRange* const out = ranges_.data();
  std::uint32_t last_code = size == 0 ? UINT32_MAX : out[size - 1].code;
  for (std::size_t taken = taken_; taken < ranges.size(); ++taken) {
    const BlockIndex::Range& range = ranges[taken];
    const std::uint32_t code =
        range.row == BlockIndex::kNoRow ? CodeIndex::kNoCode : CodeOfRow(range.row);
    if (range.row != BlockIndex::kNoRow && code >= CodeIndex::kNoCode) [[unlikely]] {
      fits_ = false;
      return;
    }
    out[size] = {range.start, code};
    size += code != last_code ? 1 : 0;
    last_code = code;
  }
  ranges_.resize(size);
  taken_ = ranges.size();
  CodeSink sink{ranges_, prefixes_, parts_, fits_};
  cuts_.Take(std::span<const CodeRange>(ranges_), last, sink);
}

CodeIndex CodeIndexBuilder::Finish() && {
  if (!fits_ || ranges_.empty()) {
    return {};
  }
  return {SharedArray(std::move(prefixes_)), SharedArray(std::move(parts_))};
}

CodeIndex BuildCodeIndex(const BlockIndex& index, std::size_t codes) {
  CodeIndexBuilder builder(index, codes);
  builder.Take(index.ranges.span(), true);
  return std::move(builder).Finish();
}

CodeIndex BuildCodeIndex(std::span<const BlockIndex::Range> ranges,
                         std::span<const AddressBlock> rows, std::size_t codes) {
  CodeIndexBuilder builder(rows, codes, ranges.size());
  builder.Take(ranges, true);
  return std::move(builder).Finish();
}

}  // namespace zorvik
