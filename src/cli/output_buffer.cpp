/*
 * Gathers output text and writes it in one piece at each flush, dropping whatever comes after a
 * failed write.
 */
#include "cli/output_buffer.hpp"

#include <cerrno>

namespace zorvik {

OutputBuffer::OutputBuffer(std::FILE* file, std::size_t block_size)
    : file_(file), block_size_(block_size) {
  buffer_.reserve(block_size + 256);
}

OutputBuffer::~OutputBuffer() { Flush(); }

void OutputBuffer::Flush() {
  if (!failed_ && !buffer_.empty()) {
    errno = 0;
    const std::size_t written = std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    if (written != buffer_.size() || std::fflush(file_) != 0) {
      failed_ = true;
      error_number_ = errno;
    }
  }
  // Cleared after a failure too, so unwritten output cannot pile up.
  buffer_.clear();
}

}  // namespace zorvik
