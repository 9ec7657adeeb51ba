#pragma once

#include <cstring>
#include <string_view>
#include <vector>

namespace zorvik {

// Splits bytes held in memory into lines: CR LF, a lone CR and a
// lone LF each end a line and are not part of it; a last line without a line end is still a
// line; a line end at the very end does not start another, empty line.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view bytes)
      : next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  // The next line, a view into the bytes; false at their end.
  bool Next(std::string_view& line) {
    if (next_ == end_) {
      return false;
    }
    const char* const line_end = NextLineEnd();
    line = std::string_view(next_, static_cast<std::size_t>(line_end - next_));
    if (line_end == end_) {
      next_ = end_;
    } else if (*line_end == '\r' && line_end + 1 != end_ && line_end[1] == '\n') {
      next_ = line_end + 2;
    } else {
      next_ = line_end + 1;
    }
    return true;
  }

  // Whether the bytes end with a line end, that is whether their last line is complete.
  static bool EndsWithLineEnd(std::string_view bytes) {
    return !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
  }

 private:
  // The next LF and the next CR are each searched for once and remembered, so that a file
  // with only one kind of line end is not searched to its end for the other on every line.
  const char* NextLineEnd() {
    const auto find = [this](const char*& cached, char wanted) {
      if (cached == nullptr || cached < next_) {
        const void* hit = std::memchr(next_, wanted, static_cast<std::size_t>(end_ - next_));
        cached = hit != nullptr ? static_cast<const char*>(hit) : end_;
      }
      return cached;
    };
    const char* const lf = find(next_lf_, '\n');
    const char* const cr = find(next_cr_, '\r');
    return lf < cr ? lf : cr;
  }

  const char* next_;
  const char* end_;
  const char* next_lf_ = nullptr;
  const char* next_cr_ = nullptr;
};

// Cuts bytes into pieces of about `piece_size` bytes (at least one byte each), each cut just
// after a line end, so that the pieces' lines are the lines of the whole.
inline std::vector<std::string_view> CutAtLineStarts(std::string_view bytes,
                                                     std::size_t piece_size) {
  std::vector<std::string_view> pieces;
  piece_size = piece_size == 0 ? 1 : piece_size;
  while (!bytes.empty()) {
    std::size_t cut = bytes.size();
    if (piece_size < bytes.size()) {
      const std::size_t end = bytes.find_first_of("\r\n", piece_size - 1);
      if (end != std::string_view::npos) {
        const bool cr_lf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
        cut = end + (cr_lf ? 2 : 1);
      }
    }
    pieces.push_back(bytes.substr(0, cut));
    bytes.remove_prefix(cut);
  }
  return pieces;
}

}  // namespace zorvik
