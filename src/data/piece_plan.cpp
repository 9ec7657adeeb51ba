#include "data/piece_plan.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace zorvik {

std::optional<std::uint64_t> NextLineStart(const PositionalFile& file, std::uint64_t from) {
  // A line starts at p when the byte before p is an LF, or a CR that no LF follows. The
  // window starts one byte early so that the byte before `from` is seen; windows overlap by
  // one byte for the same reason, and grow, so that a very long line takes few reads.
  constexpr std::size_t kFirstWindow = 256;
  constexpr std::size_t kLargestWindow = std::size_t{1} << 16;
  std::vector<char> window(kFirstWindow);
  std::uint64_t at = from - 1;
  for (;;) {
    const ReadResult got = file.ReadAt(at, window);
    if (got.error != 0) {
      return std::nullopt;
    }
    for (std::size_t i = 1; i < got.bytes; ++i) {
      const char before = window[i - 1];
      if (before == '\n' || (before == '\r' && window[i] != '\n')) {
        return at + i;
      }
    }
    if (got.bytes < window.size()) {
      // The end of the file, after a line end or not, ends the last piece.
      return at + got.bytes;
    }
    at += got.bytes - 1;
    window.resize(std::min(window.size() * 2, kLargestWindow));
  }
}

PiecePlan PlanPieces(const PositionalFile& file, std::size_t piece_size) {
  PiecePlan plan;
  const auto size = file.size();
  if (size) {
    std::array<char, kUtf8ByteOrderMark.size()> head{};
    const ReadResult got = file.ReadAt(0, head);
    if (got.error == 0 && std::string_view(head.data(), got.bytes) == kUtf8ByteOrderMark) {
      plan.encoding = SourceEncoding::kUtf8;
    }
  }
  const std::uint64_t step = std::max<std::size_t>(piece_size, 1);
  std::uint64_t begin = 0;
  while (size && *size - begin > step) {
    const auto cut = NextLineStart(file, begin + step);
    if (!cut || *cut >= *size) {
      break;
    }
    plan.pieces.push_back({begin, *cut});
    begin = *cut;
  }
  plan.pieces.push_back({begin, FilePiece::kToTheEnd});
  return plan;
}

}  // namespace zorvik
