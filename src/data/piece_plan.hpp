#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/positional_file.hpp"
#include "data/text_decoder.hpp"

namespace zorvik {

// A run of whole lines of a file: from `begin`, a line start, to `end`, the next piece's start.
struct FilePiece {
  static constexpr std::uint64_t kToTheEnd = UINT64_MAX;  // the last piece reads to the end

  std::uint64_t begin = 0;
  std::uint64_t end = kToTheEnd;
};

// How a file is read in pieces, and the encoding every piece decodes with.
struct PiecePlan {
  std::vector<FilePiece> pieces;  // in file order, at least one
  SourceEncoding encoding = SourceEncoding::kSystemCodePage;
};

// Cuts `file` into pieces of at least `piece_size` bytes, each ending where a line starts, so
// that no line, nor a CR LF pair, is split between two pieces; a line longer than that makes
// its piece longer. A stream, a file shorter than `piece_size`, or one whose reading fails
// here, is read to its end by its last piece (which then meets the failure itself).
PiecePlan PlanPieces(const PositionalFile& file, std::size_t piece_size);

// The first offset at or after `from` (at least 1) where a line starts, or the file's end if
// no line starts there; nothing if reading fails.
std::optional<std::uint64_t> NextLineStart(const PositionalFile& file, std::uint64_t from);

}  // namespace zorvik
