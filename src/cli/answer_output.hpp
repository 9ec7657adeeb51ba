#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

namespace zorvik {

// Writes the answers' bytes to an output stream in order. Where the stream has a descriptor
// (POSIX), the bytes go to it in one write call each, after whatever the stream itself still
// holds. Where that descriptor is a regular file written at its end, not in append mode, the
// file's blocks are reserved a few megabytes ahead of the writes, past its end: writing into
// reserved blocks cost the kernel about a third less than writing into blocks it reserves one
// page at a time, and the reservation is one call for many writes. Finish gives back what was
// reserved past the last byte.
class AnswerOutput {
 public:
  explicit AnswerOutput(std::FILE* out) : out_(out) {}
  ~AnswerOutput() { Finish(); }
  AnswerOutput(const AnswerOutput&) = delete;
  AnswerOutput& operator=(const AnswerOutput&) = delete;

  // Writes all of `bytes`; false, with errno telling why, when they could not be written.
  bool Write(std::string_view bytes) { return Write(std::span(&bytes, 1)); }
  // Writes the pieces one after another, in one call where it can: a larger write costs the
  // kernel less for each byte.
  bool Write(std::span<const std::string_view> pieces);

  // Gives back the blocks reserved past the end of the file, once no more will be written.
  void Finish();

 private:
  // Finds the descriptor and whether to reserve, before the first write.
  void Start();
  // Reserves blocks for `size` more bytes and some way beyond them, while that works.
  void Reserve(std::size_t size);

  std::FILE* out_;
  bool started_ = false;
  int descriptor_ = -1;     // none: the bytes go through out_
  bool reserving_ = false;  // a regular file written at its end
  std::uint64_t end_ = 0;   // where the next byte goes, while reserving
  std::uint64_t reserved_to_ = 0;
  bool reserved_any_ = false;  // blocks may be held past the end
};

}  // namespace zorvik
