#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// Splits a byte stream into lines. CR LF, a lone CR and a lone LF each end a line and are not
// part of it; a last line without a line end is still a line; a line end at the very end of
// the input does not start another, empty line. Bytes are passed through undecoded: no line-end
// byte can occur inside a character of the encodings the data files use.
class LineReader {
 public:
  explicit LineReader(std::FILE* file, std::size_t chunk_size = std::size_t{1} << 18);

  // The next line; the view stays valid until the next call. False at the end of the input
  // or after a read error.
  bool Next(std::string_view& line);

  // Lines returned so far.
  [[nodiscard]] std::size_t line_number() const { return line_number_; }
  // The errno of a read error, 0 if none occurred.
  [[nodiscard]] int read_error() const { return read_error_; }

 private:
  bool Refill();
  std::size_t NextLineEnd();

  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // Positions of the next LF and CR at or after pos_ (end_ when there is none in the buffer),
  // kept between calls so that each byte is searched once for each of them.
  std::size_t next_lf_ = kUnknown;
  std::size_t next_cr_ = kUnknown;
  std::string carry_;  // a line that spans a buffer boundary
  bool carry_returned_ = false;
  bool after_cr_ = false;
  bool at_end_ = false;
  int read_error_ = 0;
  std::size_t line_number_ = 0;
};

}  // namespace zorvik
