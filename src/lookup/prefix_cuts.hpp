#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zorvik {

// The walk over the /16 prefixes that the block index and the code index share: over ranges
// in ascending order of their start, the first at address 0, each up to the next one's start,
// it finds the prefixes that lie in one range and cuts the others into equal parts, as fine as
// the coarsest alignment of the range starts inside them needs, within a bound of parts per
// start. It takes the ranges as they come: each call cuts the prefixes that the ranges so far
// decide, so that it can follow a sweep that is still writing them.
//
// A `Sink` keeps the tables:
//   Part ValueOf(std::size_t range): what a part that lies in the range holds;
//   Part MarkAfter(std::size_t range): what a part holds whose first address lies in the range
//     and that a later range starts inside of;
//   void Whole(std::size_t prefix, std::size_t range): the prefix lies in the range;
//   Part* Cut(std::size_t prefix, int part_bits): room for the prefix's 2^part_bits parts, or
//     nullptr to stop the walk (the tables do not fit).
class PrefixCuts {
 public:
  static constexpr std::size_t kPrefixes = std::size_t{1} << 16;
  // A prefix is cut at most this many times more finely than it has range starts, which keeps
  // the parts in proportion to the ranges whatever the data; parts beyond that are searched.
  static constexpr std::uint64_t kMostPartsPerRange = 16;

  // The bits of a part number of a prefix with `starts` range starts inside it, the coarsest
  // of them aligned to `aligned_bits` (below 16).
  static int PartBitsOf(std::size_t starts, int aligned_bits) {
    const int bound_bits = std::countr_zero(std::bit_floor(kMostPartsPerRange * (starts + 1)));
    return std::min(16 - aligned_bits, bound_bits);
  }

  // Room enough for the parts that `ranges` ranges cut in most tables (the registries' cut
  // about four to a range), so that the parts are rarely copied while they grow.
  static std::size_t LikelyParts(std::size_t ranges) { return 6 * ranges + kPrefixes; }

  // Cuts the prefixes that `ranges`, all the ranges so far, decide: all of them when `last`.
  template <typename Range, typename Sink>
  void Take(std::span<const Range> ranges, bool last, Sink& sink) {
    const std::size_t count = ranges.size();
    if (count == 0) {
      return;
    }
    while (prefix_ < kPrefixes) {
      const std::uint64_t low = std::uint64_t{prefix_} << 16;
      const std::uint64_t high = low + 0x10000U;
      const std::size_t next = holder_ + 1;
      if (next == count) {
        if (!last) {
          return;
        }
        for (; prefix_ < kPrefixes; ++prefix_) {
          sink.Whole(prefix_, holder_);
        }
        return;
      }
      const std::uint32_t next_start = ranges[next].start;
      if (next_start >= high) {
        // The holder holds every prefix up to the one the next range starts in.
        const std::size_t end = next_start >> 16;
        for (; prefix_ < end; ++prefix_) {
          sink.Whole(prefix_, holder_);
        }
        if ((next_start & 0xFFFFU) == 0) {
          holder_ = next;
        }
        continue;
      }
      std::size_t end = next;
      int aligned_bits = 16;
      for (; end < count && ranges[end].start < high; ++end) {
        aligned_bits = std::min(aligned_bits, std::countr_zero(ranges[end].start));
      }
      if (end == count && !last) {
        return;  // more ranges may start in the prefix
      }
      const int part_bits = PartBitsOf(end - next, aligned_bits);
      auto* const parts = sink.Cut(prefix_, part_bits);
      if (parts == nullptr) {
        prefix_ = kPrefixes;
        return;
      }
      FillParts(ranges, end, low, 16 - part_bits, parts, sink);
      ++prefix_;
      holder_ = end < count && ranges[end].start == high ? end : end - 1;
    }
  }

 private:
  // Fills the parts of the prefix from `low`, parts of 2^shift addresses, from the holder and
  // the ranges after it up to `end`, which start inside the prefix. The parts are written in
  // order, each once: those a range holds whole take its value, and the part a range starts
  // inside of, the mark of the range that holds the part's first address.
  template <typename Range, typename Part, typename Sink>
  void FillParts(std::span<const Range> ranges, std::size_t end, std::uint64_t low, int shift,
                 Part* parts, Sink& sink) const {
    const std::uint64_t within_part = (std::uint64_t{1} << shift) - 1;
    std::uint64_t part = 0;
    for (std::size_t range = holder_; range < end; ++range) {
      const std::uint64_t to = range + 1 < end ? ranges[range + 1].start - low : 0x10000U;
      const std::uint64_t end_whole = to >> shift;
      if (part < end_whole) {
        std::fill(parts + part, parts + end_whole, sink.ValueOf(range));
        part = end_whole;
      }
      if ((to & within_part) != 0 && part == end_whole) {
        parts[part] = sink.MarkAfter(range);
        ++part;
      }
    }
  }

  std::size_t prefix_ = 0;  // the prefixes before it are cut
  std::size_t holder_ = 0;  // the range that holds the first address of prefix_
};

}  // namespace zorvik
