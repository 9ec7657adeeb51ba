#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zorvik {

// Collects output and writes it in large blocks. Once a write fails (a closed pipe, a full
// disk) it stops writing and remembers it, so the caller can end quietly.
class OutputBuffer {
 public:
  explicit OutputBuffer(std::FILE* file, std::size_t block_size = std::size_t{1} << 16);
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void Append(std::string_view text) { buffer_.append(text); }
  void Append(char c) { buffer_.push_back(c); }
  // Ends a line and writes the buffer out once a block is full, so a line is never split
  // between two writes.
  void EndLine() {
    buffer_.push_back('\n');
    if (buffer_.size() >= block_size_) {
      Flush();
    }
  }
  void Flush();

  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] int error_number() const { return error_number_; }

 private:
  std::FILE* file_;
  std::size_t block_size_;
  std::string buffer_;
  bool failed_ = false;
  int error_number_ = 0;
};

}  // namespace zorvik
