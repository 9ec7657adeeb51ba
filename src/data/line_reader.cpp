/*
 * Cuts a stream into lines chunk by chunk, handing out views straight into the buffer when a line
 * lies whole in one chunk. A line that runs past a chunk's end is gathered in carry_ across
 * refills. The note that a line ended in CR also outlives a refill, so a CR LF pair split between
 * chunks still counts as one end.
 */
#include "data/line_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zorvik {

LineReader::LineReader(std::FILE* file, std::size_t chunk_size)
    : file_(file), buffer_(std::max<std::size_t>(chunk_size, 1)) {}

bool LineReader::Refill() {
  pos_ = 0;
  end_ = 0;
  next_lf_ = kUnknown;
  next_cr_ = kUnknown;
  if (at_end_) {
    return false;
  }
  errno = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (end_ == 0) {
    at_end_ = true;
    if (std::ferror(file_) != 0) {
      read_error_ = errno != 0 ? errno : EIO;
    }
    return false;
  }
  return true;
}

std::size_t LineReader::NextLineEnd() {
  const auto find = [this](std::size_t& cached, char wanted) {
    // A position still ahead of pos_ is reused; in a chunk without CR, end_ is kept, so that
    // search runs once.
    if (cached == kUnknown || cached < pos_) {
      const void* hit = std::memchr(buffer_.data() + pos_, wanted, end_ - pos_);
      cached = hit != nullptr
                   ? static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_.data())
                   : end_;
    }
    return cached;
  };
  return std::min(find(next_lf_, '\n'), find(next_cr_, '\r'));
}

bool LineReader::Next(std::string_view& line) {
  if (carry_returned_) {
    carry_.clear();
    carry_returned_ = false;
  }
  for (;;) {
    if (pos_ == end_ && !Refill()) {
      // After a read error the unfinished line is dropped, not returned as if whole.
      if (read_error_ != 0 || carry_.empty()) {
        return false;
      }
      line = carry_;
      carry_returned_ = true;
      ++line_number_;
      return true;
    }
    // Checked only once a byte is there, as the LF may open the next chunk.
    if (after_cr_) {
      after_cr_ = false;
      if (buffer_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    const std::size_t line_end = NextLineEnd();
    const std::string_view piece(buffer_.data() + pos_, line_end - pos_);
    if (line_end == end_) {
      carry_.append(piece);
      pos_ = end_;
      continue;
    }
    after_cr_ = buffer_[line_end] == '\r';
    pos_ = line_end + 1;
    ++line_number_;
    if (carry_.empty()) {
      line = piece;
    } else {
      carry_.append(piece);
      line = carry_;
      carry_returned_ = true;
    }
    return true;
  }
}

}  // namespace zorvik
