#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/answer_format.hpp"
#include "cli/query_text.hpp"

namespace zorvik {

// A text that is not an address, for the message on standard error.
struct NotAnAddress {
  std::size_t number;  // the line or argument, counted from 1 within its batch
  std::string message;
};

// The answers for a batch of inputs, ready to be written.
struct Answers {
  std::string output;
  std::vector<NotAnAddress> not_addresses;
  std::size_t inputs = 0;

  // Empty, the memory kept for the next batch.
  void Clear() {
    output.clear();
    not_addresses.clear();
    inputs = 0;
  }
};

// Appends the answers to `inputs`, answered together so that the searches of each kind overlap
// (see AnswerAddresses). An input longer than `longest` is not an address, and only its start
// is shown.
void AnswerInputs(const AnswerFormatter& formatter, std::span<const std::string_view> inputs,
                  std::size_t longest, QueryTextOptions reading, Answers& answers);

// Appends the answers to every line of a chunk of input: each line ends in LF, or CR LF, but
// the last may have no line end; a line over kLongestInputLine bytes is not an address.
void AnswerChunk(const AnswerFormatter& formatter, std::string_view chunk, QueryTextOptions reading,
                 Answers& answers);

// How AnswerPlainChunk reads a line: a byte at a time, or where the processor can, its sixteen
// bytes at once (see ReadPlainAddressLine16).
enum class PlainLineReading { kByteByByte, kSixteenBytesAtOnce };

// Whether this processor can read lines sixteen bytes at once.
bool CanReadSixteenBytesAtOnce();

// AnswerChunk: for plain answers, a plain dotted address line is answered without building a
// query for it, and every other line as AnswerChunkByQueries answers it; other answers are
// AnswerChunkByQueries's.
void AnswerPlainChunk(const AnswerFormatter& formatter, std::string_view chunk,
                      QueryTextOptions reading, Answers& answers, PlainLineReading how);

// AnswerChunk with every line read by ParseQuery, as a single input is: AnswerChunk gives the
// same answers, but AnswerPlainChunk's way where it can.
void AnswerChunkByQueries(const AnswerFormatter& formatter, std::string_view chunk,
                          QueryTextOptions reading, Answers& answers);

}  // namespace zorvik
