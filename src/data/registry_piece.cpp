#include "data/registry_piece.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "base/ascii.hpp"
#include "base/line_splitter.hpp"
#include "data/registry_line.hpp"

namespace zorvik {
namespace {

// The bytes of `piece` into `buffer`: how many, and the errno if a read failed after them.
ReadResult ReadPiece(const PositionalFile& file, const FilePiece& piece,
                     std::vector<char>& buffer) {
  if (piece.end != FilePiece::kToTheEnd) {
    const auto length = static_cast<std::size_t>(piece.end - piece.begin);
    buffer.resize(std::max(buffer.size(), length));
    return file.ReadAt(piece.begin, std::span(buffer.data(), length));
  }
  // The last piece reads until the file ends. One byte more than the size asked for at first
  // sees the end in one read when the file kept its size.
  constexpr std::size_t kSmallestRead = std::size_t{1} << 12;
  const auto size = file.size();
  std::size_t wanted = kSmallestRead;
  if (size && *size > piece.begin) {
    wanted = std::max(wanted, static_cast<std::size_t>(*size - piece.begin) + 1);
  }
  std::size_t used = 0;
  for (;;) {
    buffer.resize(std::max(buffer.size(), used + wanted));
    const ReadResult got = file.ReadAt(piece.begin + used, std::span(buffer.data() + used, wanted));
    used += got.bytes;
    if (got.error != 0 || got.bytes < wanted) {
      return {used, got.error};
    }
    wanted = std::max(wanted, used);
  }
}

// Lines that end inside `bytes`; a last line cut off by their end does not count.
std::size_t CompleteLines(std::string_view bytes) {
  LineSplitter lines(bytes);
  std::size_t count = 0;
  std::string_view line;
  while (lines.Next(line)) {
    ++count;
  }
  return LineSplitter::EndsWithLineEnd(bytes) || count == 0 ? count : count - 1;
}

bool StartsWithByteOrderMark(std::string_view bytes) {
  return bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark;
}

}  // namespace

void LoadRegistryPiece(const PositionalFile& file, const FilePiece& piece, SourceEncoding encoding,
                       std::size_t registry, std::vector<char>& buffer, PieceResult& result) {
  const ReadResult read = ReadPiece(file, piece, buffer);
  const std::string_view bytes(buffer.data(), read.bytes);
  if (read.error != 0) {
    result.read_error = read.error;
    result.error_line = CompleteLines(bytes) + 1;
    return;
  }
  const bool first_piece = piece.begin == 0;
  const bool marked = first_piece && StartsWithByteOrderMark(bytes);
  if (first_piece) {
    encoding = marked ? SourceEncoding::kUtf8 : SourceEncoding::kSystemCodePage;
  }
  // Most pieces are ASCII throughout: then no line needs decoding, nor a check of its own.
  const bool ascii = IsAscii(bytes.substr(marked ? kUtf8ByteOrderMark.size() : 0));
  std::optional<TextDecoder> decoder;

  // Room for as many rows as the piece can hold at most, so that the table is never copied
  // while it grows; room that stays unused is never touched, so it costs address space only.
  constexpr std::size_t kShortestRecord = 21;  // "arin||ipv4|0.0.0.0|1" and its line end
  result.table.rows.reserve(bytes.size() / kShortestRecord + 1);
  RegistryLineLoader loader(registry, result.table, result.report);
  LineSplitter lines(bytes);
  std::string_view line;
  std::size_t number = 0;
  while (lines.Next(line)) {
    ++number;
    if (number == 1 && marked) {
      line.remove_prefix(kUtf8ByteOrderMark.size());
    }
    if (!ascii) {
      if (!decoder) {
        decoder.emplace(encoding);
      }
      line = decoder->ToUtf8(line);
    }
    if (number == 1 && first_piece) {
      result.report.KeepFirstLine(line);
    }
    loader.Add(line, number);
  }
  result.report.lines = number;
}

}  // namespace zorvik
