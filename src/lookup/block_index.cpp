#include "lookup/block_index.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zorvik {
namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

void AppendRange(FreshVector<BlockIndex::Range>& ranges, std::uint64_t start, std::uint32_t row) {
  if (!ranges.empty() && ranges.back().row == row) {
    return;  // the same owner goes on
  }
  ranges.push_back({static_cast<std::uint32_t>(start), row});
}

// Asks for memory that will be read soon; a hint only.
inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

// A block of the table, with the run of the table it belongs to (see RunsByStart).
struct Interval {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t row;
  std::uint32_t run;

  [[nodiscard]] std::uint64_t end() const { return std::uint64_t{last} + 1; }
};

// The table cut into runs, each of blocks that start after the one before has ended, and those
// merged in ascending order of their first address (in any order among equal ones). The
// registries publish their files in address order, so a table is a few runs, and copies of a
// table over each other a few runs each; the runs are merged from the table itself, which
// needs no memory beyond one entry per run.
//
// A run's rows are all below the next run's, and at most one block of a run holds an address:
// the sweep keeps one block per run, not every block that has started.
//
// The merge is a tree of losers over the runs: each node keeps the key that lost the match
// there, so the next run is found by one pass from the current run's leaf to the root, a
// minimum and a maximum at each level without a branch; over copies, where the runs take turns
// at nearly every row, a heap's sift down mispredicted its way down instead. Each run keeps its
// front block as read from the table, so that the block of the run the tree names is at hand;
// a run that the front leaves has its next rows fetched, to be in the cache when it is back.
// The lowest key of the other runs is kept beside the current one while the same run goes on,
// so that a step within a run is one comparison.
class RunsByStart {
 public:
  // Writes each row's code to `codes`, if any, on the way: that pass reads every row, and over
  // a table larger than the caches a pass of its own would read them from memory again.
  explicit RunsByStart(std::span<const AddressBlock> rows, CodeId* codes = nullptr) : rows_(rows) {
    std::size_t begin = 0;
    for (std::size_t row = 1; row <= rows.size(); ++row) {
      if (codes != nullptr) {
        codes[row - 1] = rows[row - 1].cc;
      }
      if (row == rows.size() ||
          rows[row].start <= rows[row - 1].start + (rows[row - 1].value - 1)) {
        Run run;
        run.next = begin;
        run.end = row;
        runs_.push_back(run);
        begin = row;
      }
    }
    if (runs_.empty()) {
      return;
    }
    for (std::size_t run = 0; run < runs_.size(); ++run) {
      MoveTo(run, runs_[run].next);
    }
    leaves_ = std::bit_ceil(runs_.size());
    // The winners of each match, bottom up; the tree keeps their losers.
    std::vector<std::uint64_t> winners(2 * leaves_, kDone);
    for (std::size_t run = 0; run < runs_.size(); ++run) {
      winners[leaves_ + run] = KeyOf(runs_[run].front.first, run);
    }
    tree_.assign(leaves_, kDone);
    for (std::size_t node = leaves_; node-- > 1;) {
      tree_[node] = std::max(winners[2 * node], winners[2 * node + 1]);
      winners[node] = std::min(winners[2 * node], winners[2 * node + 1]);
    }
    current_ = winners[1];
    empty_ = false;
    FindOthers();
  }

  [[nodiscard]] std::size_t run_count() const { return runs_.size(); }
  [[nodiscard]] bool empty() const { return empty_; }
  // The block of the lowest start left; only while not empty.
  [[nodiscard]] const Interval& front() const { return runs_[RunOf(current_)].front; }

  // Takes the front block and the blocks after it in its run while each ends before the next
  // block of every other run starts, so that no other block meets it: appends their ranges, and
  // the gaps before them, from `position` on, until `ranges` holds `most`, and returns the
  // position after the last block taken. The block it stops at stays at the front. A run of
  // such blocks, as most of a registry's file is, is then a plain loop over the rows.
  std::uint64_t TakeAlone(std::uint64_t position, FreshVector<BlockIndex::Range>& ranges,
                          std::size_t most) {
    const std::size_t current = RunOf(current_);
    Run& run = runs_[current];
    const std::uint64_t others = others_ == kDone ? kAddressSpace : others_ >> 32;
    std::size_t row = run.next;
    for (; row < run.end && ranges.size() < most; ++row) {
      const AddressBlock& block = rows_[row];
      const std::uint64_t end = std::uint64_t{block.start} + block.value;
      if (end > others) {
        break;
      }
      if (block.start > position) {
        AppendRange(ranges, position, BlockIndex::kNoRow);
        position = block.start;
      }
      AppendRange(ranges, position, static_cast<std::uint32_t>(row));
      position = end;
    }
    if (row != run.next) {
      MoveTo(current, row);
      Replay(current);
    }
    return position;
  }

  void pop() {
    const std::size_t current = RunOf(current_);
    Run& run = runs_[current];
    if (++run.next < run.end) {
      run.front = IntervalOf(run.next, current);
    }
    Replay(current);
  }

 private:
  struct Run {
    std::size_t next = 0;  // the row of the run's front block
    std::size_t end = 0;
    Interval front{};  // rows_[next], while next < end
  };

  // A run as the tree keeps it: its next start above its index, so that one comparison of
  // plain numbers orders two runs. A run without blocks left, and a leaf without a run, is
  // kDone, above every run's key (run indexes stay below 2^31).
  static constexpr std::uint64_t kDone = UINT64_MAX;
  // How far ahead of a run's front its rows are fetched, in rows.
  static constexpr std::size_t kFetchAhead = 12;
  static std::uint64_t KeyOf(std::uint32_t start, std::size_t run) {
    return std::uint64_t{start} << 32 | run;
  }
  static std::uint32_t RunOf(std::uint64_t key) { return static_cast<std::uint32_t>(key); }

  [[nodiscard]] Interval IntervalOf(std::size_t row, std::size_t run) const {
    const AddressBlock& block = rows_[row];
    return {block.start, block.start + (block.value - 1), static_cast<std::uint32_t>(row),
            static_cast<std::uint32_t>(run)};
  }

  // Puts a run's front at `row`, reading it from the table.
  void MoveTo(std::size_t index, std::size_t row) {
    Run& run = runs_[index];
    run.next = row;
    if (row < run.end) {
      run.front = IntervalOf(row, index);
    }
  }

  // Finds the new front after the current run's front has moved.
  void Replay(std::size_t current) {
    const Run& run = runs_[current];
    std::uint64_t key = run.next < run.end ? KeyOf(run.front.first, current) : kDone;
    // Most steps over a registry's file stay in the run: one comparison.
    if (key < others_) {
      current_ = key;
      return;
    }
    // The run is left, and when it comes back, some steps on over copies, its next rows should
    // be at hand rather than hold up the steps behind them while they are read.
    Prefetch(&rows_[std::min(run.next + kFetchAhead, rows_.size() - 1)]);
    for (std::size_t node = (leaves_ + current) >> 1; node != 0; node >>= 1) {
      const std::uint64_t loser = tree_[node];
      tree_[node] = std::max(loser, key);
      key = std::min(loser, key);
    }
    current_ = key;
    if (current_ == kDone) {
      empty_ = true;
      return;
    }
    if (RunOf(key) == current) {
      FindOthers();
      return;
    }
    // Runs that take turns at every row, as copies of a table do, would make the lowest of the
    // others useless as soon as it was found: it is left unknown until a run stays.
    others_ = 0;
  }

  // The lowest key of the other runs, which lost to the current one on its way up.
  void FindOthers() {
    std::uint64_t others = kDone;
    for (std::size_t node = (leaves_ + RunOf(current_)) >> 1; node != 0; node >>= 1) {
      others = std::min(others, tree_[node]);
    }
    others_ = others;
  }

  std::span<const AddressBlock> rows_;
  std::vector<Run> runs_;            // by index, in table order
  std::size_t leaves_ = 0;           // the runs, up to a power of two
  std::vector<std::uint64_t> tree_;  // the loser of each match, the root at 1
  std::uint64_t current_ = kDone;    // the key of the run whose front block is the front
  std::uint64_t others_ = kDone;     // the lowest key of the other runs, or 0 when unknown
  bool empty_ = true;
};

// The blocks that hold the sweep's position: for each run, the last of its blocks that has
// started, which is the only one of the run that can still hold it; and a heap of the runs
// whose block may still do so, lowest run (so lowest row) on top. A run's block that has ended
// is dropped when the run reaches the top. While lower runs hold the position, a run stays in
// the heap and its next blocks take the place of its last, so blocks that end buried under a
// lower row cost nothing; a heap of blocks kept each of them until it reached the top, and over
// copies of a table it grew with the table.
class ActiveBlocks {
 public:
  explicit ActiveBlocks(std::size_t run_count) : held_(run_count), in_heap_(run_count, false) {}

  [[nodiscard]] bool empty() const { return heap_.empty(); }
  [[nodiscard]] const Interval& top() const { return held_[heap_.front()]; }

  // Adds a block that holds the position.
  void push(const Interval& block) {
    held_[block.run] = block;
    if (!in_heap_[block.run]) {
      in_heap_[block.run] = true;
      heap_.push_back(block.run);
      std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
    }
  }

  // Drops the ended blocks from the top, so that the top holds `position` (if any block does).
  void DropEnded(std::uint64_t position) {
    while (!heap_.empty() && held_[heap_.front()].end() <= position) {
      in_heap_[heap_.front()] = false;
      std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
      heap_.pop_back();
    }
  }

 private:
  std::vector<Interval> held_;  // by run
  std::vector<bool> in_heap_;   // by run
  std::vector<std::uint32_t> heap_;
};

// How many ranges the sweep finds before it makes them known to its feed.
constexpr std::size_t kFeedStep = std::size_t{1} << 13;

// The tables of BlockPrefixes, as the prefix walk fills them.
struct PrefixSink {
  std::span<const BlockIndex::Range> ranges;
  FreshVector<BlockIndex::Prefix>& prefixes;
  FreshVector<std::uint32_t>& part_owners;

  [[nodiscard]] std::uint32_t ValueOf(std::size_t range) const { return ranges[range].row; }
  static std::uint32_t MarkAfter(std::size_t range) {
    return BlockIndex::kSearchFrom + static_cast<std::uint32_t>(range);
  }
  void Whole(std::size_t prefix, std::size_t range) const {
    prefixes[prefix] = {ranges[range].row, 0};
  }
  std::uint32_t* Cut(std::size_t prefix, int part_bits) const {
    const std::size_t first = part_owners.size();
    const std::size_t parts = std::size_t{1} << part_bits;
    part_owners.resize(first + parts);
    prefixes[prefix] = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(parts)};
    return part_owners.data() + first;
  }
};

}  // namespace

std::uint32_t SearchRanges(const BlockIndex& index, std::uint32_t first, std::uint32_t address) {
  const auto starts_after = [](std::uint32_t value, const BlockIndex::Range& range) {
    return value < range.start;
  };
  // A part rarely holds more than a few range starts: step through those, then search the rest.
  auto range = index.ranges.begin() + first;
  constexpr int kSteps = 8;
  for (int step = 0; step < kSteps; ++step) {
    if (range + 1 == index.ranges.end() || range[1].start > address) {
      return range->row;
    }
    ++range;
  }
  return (std::upper_bound(range, index.ranges.end(), address, starts_after) - 1)->row;
}

namespace {

// The sweep; `kTakeAlone` takes runs of blocks that meet no other in a plain loop
// (RunsByStart::TakeAlone), which gives the same ranges as taking them one by one.
template <bool kTakeAlone>
FreshVector<BlockIndex::Range> Sweep(std::span<const AddressBlock> rows,
                                     ItemFeed<BlockIndex::Range>* feed, CodeId* codes = nullptr) {
  RunsByStart blocks(rows, codes);
  // Sweep the address space; among the blocks that hold the current address, the lowest row
  // owns it.
  ActiveBlocks active(blocks.run_count());
  FreshVector<BlockIndex::Range> ranges;
  // Each block starts at most two ranges, so the ranges never move: the feed's readers read
  // them where they are.
  ranges.reserve(2 * rows.size() + 1);
  std::size_t next_feed = feed != nullptr ? kFeedStep : SIZE_MAX;
  std::uint64_t position = 0;
  while (position < kAddressSpace) {
    if (ranges.size() >= next_feed) {  // never without a feed
      feed->Publish(ranges, false);
      next_feed = ranges.size() + kFeedStep;
    }
    // Most blocks overlap no other: take those without the heap.
    if (active.empty() && !blocks.empty()) {
      if constexpr (kTakeAlone) {
        const std::size_t before = ranges.size();
        position = blocks.TakeAlone(position, ranges, next_feed);
        if (ranges.size() != before) {
          continue;
        }
      }
      const Interval block = blocks.front();
      if (block.first > position) {
        AppendRange(ranges, position, BlockIndex::kNoRow);
        position = block.first;
      }
      blocks.pop();
      if (blocks.empty() || blocks.front().first > block.last) {
        AppendRange(ranges, position, block.row);
        position = block.end();
        continue;
      }
      active.push(block);
    }
    while (!blocks.empty() && blocks.front().first <= position) {
      active.push(blocks.front());
      blocks.pop();
    }
    active.DropEnded(position);
    const std::uint64_t next_start = blocks.empty() ? kAddressSpace : blocks.front().first;
    if (active.empty()) {
      AppendRange(ranges, position, BlockIndex::kNoRow);
      position = next_start;
      continue;
    }
    const Interval& owner = active.top();
    AppendRange(ranges, position, owner.row);
    // Blocks of higher runs that start before the owner ends do not change the owner.
    while (!blocks.empty() && blocks.front().first < owner.end() &&
           blocks.front().run > owner.run) {
      active.push(blocks.front());
      blocks.pop();
    }
    position = std::min(owner.end(), blocks.empty() ? kAddressSpace : blocks.front().first);
  }
  if (feed != nullptr) {
    feed->Publish(ranges, true);
  }
  return ranges;
}

}  // namespace

FreshVector<BlockIndex::Range> BlockRangesOf(std::span<const AddressBlock> rows,
                                             ItemFeed<BlockIndex::Range>* feed) {
  return Sweep<true>(rows, feed);
}

FreshVector<BlockIndex::Range> BlockRangesOneByOne(std::span<const AddressBlock> rows) {
  return Sweep<false>(rows, nullptr);
}

FreshVector<CodeId> CodesOfRows(std::span<const AddressBlock> rows) {
  FreshVector<CodeId> code_of_row;
  code_of_row.reserve(rows.size());
  for (const AddressBlock& block : rows) {
    code_of_row.push_back(block.cc);
  }
  return code_of_row;
}

BlockPrefixes::BlockPrefixes(std::size_t ranges) : prefixes_(PrefixCuts::kPrefixes, {0, 0}) {
  part_owners_.reserve(PrefixCuts::LikelyParts(ranges));
}

void BlockPrefixes::Take(std::span<const BlockIndex::Range> ranges, bool last) {
  PrefixSink sink{ranges, prefixes_, part_owners_};
  cuts_.Take(ranges, last, sink);
}

BlockIndex BlockPrefixes::Finish(SharedArray<BlockIndex::Range> ranges,
                                 SharedArray<CodeId> code_of_row) && {
  return {std::move(ranges), SharedArray(std::move(prefixes_)),
          SharedArray(std::move(part_owners_)), std::move(code_of_row)};
}

BlockIndex BlockIndexOver(SharedArray<BlockIndex::Range> ranges, SharedArray<CodeId> code_of_row) {
  BlockPrefixes prefixes(ranges.size());
  prefixes.Take(ranges.span(), true);
  return std::move(prefixes).Finish(std::move(ranges), std::move(code_of_row));
}

BlockIndex BuildBlockIndex(std::span<const AddressBlock> rows) {
  // The codes with the sweep, so that the rows are read once for both.
  FreshVector<CodeId> code_of_row(rows.size());
  FreshVector<BlockIndex::Range> ranges = Sweep<true>(rows, nullptr, code_of_row.data());
  return BlockIndexOver(SharedArray(std::move(ranges)), SharedArray(std::move(code_of_row)));
}

void FindOwners(const BlockIndex& index, std::span<const std::uint32_t> addresses,
                std::span<BlockIndex::Owner> owners) {
  if (index.code_of_row.empty()) {
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      owners[i] = {BlockIndex::kNoRow, 0};
    }
    return;
  }
  constexpr std::size_t kGroup = 16;
  const std::size_t last_row = index.code_of_row.size() - 1;
  for (std::size_t group = 0; group < addresses.size(); group += kGroup) {
    const std::size_t end = std::min(addresses.size(), group + kGroup);
    // The codes are fetched and read without a branch on whether a row was found: one address
    // in seven has none, as good as at random, and a mispredicted branch would throw away the
    // searches after it. An address without a row reads the last row's code and drops it.
    for (std::size_t i = group; i < end; ++i) {
      owners[i].row = OwnerRow(index, addresses[i]);
      Prefetch(&index.code_of_row[std::min<std::size_t>(owners[i].row, last_row)]);
    }
    for (std::size_t i = group; i < end; ++i) {
      const std::uint32_t row = owners[i].row;
      const CodeId code = index.code_of_row[std::min<std::size_t>(row, last_row)];
      owners[i].cc = row == BlockIndex::kNoRow ? CodeId{0} : code;
    }
  }
}

std::uint64_t UnheldAddressCount(const BlockIndex& index) {
  std::uint64_t unheld = 0;
  for (std::size_t i = 0; i < index.ranges.size(); ++i) {
    if (index.ranges[i].row == BlockIndex::kNoRow) {
      const std::uint64_t end =
          i + 1 < index.ranges.size() ? index.ranges[i + 1].start : kAddressSpace;
      unheld += end - index.ranges[i].start;
    }
  }
  return unheld;
}

}  // namespace zorvik
