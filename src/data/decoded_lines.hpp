#pragma once

#include <cstddef>
#include <string_view>

#include "base/ascii.hpp"
#include "base/line_splitter.hpp"
#include "data/text_decoder.hpp"

namespace zorvik {

// The encoding a data file's first bytes declare: UTF-8 after its byte-order mark, the
// system code page otherwise.
SourceEncoding EncodingOf(std::string_view file_start);

// The text after the byte-order mark, if the file starts with one.
std::string_view WithoutByteOrderMark(std::string_view file_bytes);

// The lines of a data file's bytes held in memory, decoded to UTF-8 (see LineSplitter for where
// lines end). Line numbers count from 1 at the start of the bytes given.
class DecodedLines {
 public:
  DecodedLines(std::string_view bytes, SourceEncoding encoding)
      : lines_(bytes), decoder_(encoding), ascii_(IsAscii(bytes)) {}

  // A whole file's bytes: its encoding is decided by its start.
  static DecodedLines OfFile(std::string_view file_bytes) {
    return {WithoutByteOrderMark(file_bytes), EncodingOf(file_bytes)};
  }

  // The next line; the view stays valid until the next call. False at the end.
  bool Next(std::string_view& line) {
    std::string_view bytes;
    if (!lines_.Next(bytes)) {
      return false;
    }
    ++line_number_;
    line = ascii_ ? bytes : decoder_.ToUtf8(bytes);
    return true;
  }

  [[nodiscard]] std::size_t line_number() const { return line_number_; }

 private:
  LineSplitter lines_;
  TextDecoder decoder_;
  bool ascii_;  // nearly all data is: then no line needs decoding, nor a check of its own
  std::size_t line_number_ = 0;
};

}  // namespace zorvik
