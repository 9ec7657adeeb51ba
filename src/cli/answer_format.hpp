#pragma once

#include <cstddef>
#include <cstdint>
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

  // For plain answers written many at a time: what follows the input on the line of an IPv4
  // address, "<TAB>CC<TAB>NAME<LF>", or "<TAB><TAB><LF>" when no block holds it, from the
  // address's owner in database().index (see FindOwners) or its code in database().code_index. Each
  // ending's first kPlainSlot bytes are kept in a slot of their own, so that copying it is one copy
  // of a fixed size; the rest, rarely any, is in Rest. A plain value, so that its fields stay in
  // registers while the answers are written through a char pointer, which could alias the
  // formatter's own.
  static constexpr std::size_t kPlainSlot = 64;
  struct PlainEndings {
    const char* slots;
    const std::uint32_t* sizes;
    std::uint32_t no_block;  // the slot for no block, after the codes' slots
    const std::string* whole;

    [[nodiscard]] std::size_t SlotOf(BlockIndex::Owner owner) const {
      return owner.row == BlockIndex::kNoRow ? no_block : owner.cc;
    }
    // The same from a code of database().code_index (see CodeOfAddress).
    [[nodiscard]] std::size_t SlotOfCode(std::uint32_t code) const {
      return code == CodeIndex::kNoCode ? no_block : code;
    }
    // The slot's kPlainSlot bytes, the ending first.
    [[nodiscard]] const char* Slot(std::size_t slot) const { return slots + slot * kPlainSlot; }
    [[nodiscard]] std::string_view Rest(std::size_t slot) const {
      return std::string_view(whole[slot]).substr(kPlainSlot);
    }
  };
  [[nodiscard]] PlainEndings plain_endings() const {
    return {plain_slots_.data(), plain_ending_sizes_.data(),
            static_cast<std::uint32_t>(plain_ending_of_code_.size() - 1),
            plain_ending_of_code_.data()};
  }
  // The longest ending.
  [[nodiscard]] std::size_t LongestPlainEnding() const { return longest_plain_ending_; }

 private:
  const AddressDatabase& database_;
  OutputFormat format_;
  // "<TAB>CC<TAB>NAME<LF>" for each country code, so that a plain line is two copies, and last
  // "<TAB><TAB><LF>", for no block.
  std::vector<std::string> plain_ending_of_code_;
  // The same in slots of kPlainSlot bytes (see PlainEndingOf).
  std::vector<char> plain_slots_;
  std::vector<std::uint32_t> plain_ending_sizes_;
  std::size_t longest_plain_ending_ = 0;
};

}  // namespace zorvik
