#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "cli/input_text.hpp"
#include "lookup/address_database.hpp"

namespace zorvik {

enum class OutputFormat {
  kPlain,    // INPUT, CC, NAME (of a range's piece, then its FIRST and LAST)
  kExplain,  // and the registry, first and last address, FILE:LINE, date and status
             // (of a range's piece, the piece's first and last address)
  kJson,     // one JSON object per line
};

using Answer = Expected<LookupAnswer, InputError>;

// The first and last address of a piece of a range, as written.
struct PieceEnds {
  std::string first;
  std::string last;
};

// Writes answers as output lines in one of the formats.
class AnswerFormatter {
 public:
  AnswerFormatter(const AddressDatabase& database, OutputFormat format);

  // Appends the output line, line end included, for one input and its answer.
  void Append(std::string& out, std::string_view input, const Answer& answer) const;

  // Appends the output line for one piece of a range: the answer of the row that owns it (none
  // for a gap) with the piece's first and last address.
  void AppendPiece(std::string& out, std::string_view input, const LookupAnswer& answer,
                   const PieceEnds& piece) const;

  [[nodiscard]] const AddressDatabase& database() const { return database_; }
  [[nodiscard]] OutputFormat format() const { return format_; }

  // For plain answers written many at a time: what follows the input on the line of an address,
  // "<TAB>CC<TAB>NAME<LF>", or "<TAB><TAB><LF>" when no block holds it.
  // Each ending's first kPlainSlot bytes are kept in a slot of their own, so that copying it is
  // one copy of a fixed size; the rest, rarely any, is in PlainEndingRest.
  static constexpr std::size_t kPlainSlot = 64;
  struct PlainEnding {
    const char* slot;  // kPlainSlot bytes, the ending first
    std::size_t size;
  };
  // The ending of an IPv4 address's line, from its owner in database().index (see FindOwners).
  [[nodiscard]] PlainEnding PlainEndingOf(BlockIndex::Owner owner) const {
    const std::size_t code = SlotOf(owner);
    return {plain_slots_.data() + code * kPlainSlot, plain_ending_sizes_[code]};
  }
  [[nodiscard]] std::string_view PlainEndingRest(BlockIndex::Owner owner) const {
    return std::string_view(plain_ending_of_code_[SlotOf(owner)]).substr(kPlainSlot);
  }
  // The longest ending.
  [[nodiscard]] std::size_t LongestPlainEnding() const { return longest_plain_ending_; }

 private:
  // The code's slot, or the one after them for no block.
  [[nodiscard]] std::size_t SlotOf(BlockIndex::Owner owner) const {
    return owner.row == BlockIndex::kNoRow ? plain_ending_of_code_.size() - 1 : owner.cc;
  }

  const AddressDatabase& database_;
  OutputFormat format_;
  // "<TAB>CC<TAB>NAME<LF>" for each country code, so that a plain line is two copies, and last
  // "<TAB><TAB><LF>", for no block.
  std::vector<std::string> plain_ending_of_code_;
  // The same in slots of kPlainSlot bytes (see PlainEndingOf).
  std::vector<char> plain_slots_;
  std::vector<std::size_t> plain_ending_sizes_;
  std::size_t longest_plain_ending_ = 0;
};

}  // namespace zorvik
