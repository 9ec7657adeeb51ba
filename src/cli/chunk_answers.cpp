#include "cli/chunk_answers.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>

#include "base/ipv6_text.hpp"
#include "base/translation.hpp"
#include "base/utf8.hpp"
#include "cli/input_text.hpp"
#include "cli/plain_address_line.hpp"
#include "lookup/partition_pieces.hpp"

namespace zorvik {
namespace {

// Inputs answered together, so that their searches overlap.
constexpr std::size_t kGroup = 64;
// What the plain answers of a group take at most beyond the lines' own size, with endings of
// the usual length.
constexpr std::size_t kRoomForAGroup = kGroup * (16 + AnswerFormatter::kPlainSlot);

// Writes the line for each piece of a range.
template <typename Address, typename Index, typename Format>
void AppendRange(const AnswerFormatter& formatter, std::string& out, std::string_view input,
                 RecordKind kind, const Index& index, Address first, Address last, Format format) {
  for (const Piece<Address>& piece : PiecesOf(index, first, last)) {
    formatter.AppendPiece(out, input, AnswerOfRow(formatter.database(), kind, piece.row),
                          {format(piece.first), format(piece.last)});
  }
}

// Takes the first line off `rest`: up to its LF, a CR before the LF not included.
std::string_view TakeLine(std::string_view& rest) {
  const std::size_t line_end = rest.find('\n');
  std::string_view line = rest.substr(0, line_end);
  rest.remove_prefix(line_end == std::string_view::npos ? rest.size() : line_end + 1);
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

// Lines read as plain addresses, one after another from `start`, answered a group at a time.
struct PlainLines {
  const char* start = nullptr;
  std::array<PlainAddressLine, kGroup> lines{};
  std::array<std::uint32_t, kGroup> addresses{};
  std::array<BlockIndex::Owner, kGroup> owners{};
  std::array<std::uint32_t, kGroup> slots{};  // of each line's ending (see PlainEndings)
  std::size_t count = 0;
};

// The slot of each line's ending: from the code index, which stays in the cache, where the
// database has one; otherwise from the owners that AnswerAddresses's search finds.
void FindPlainEndings(const AddressDatabase& database, const AnswerFormatter::PlainEndings& endings,
                      PlainLines& plain) {
  if (!database.code_index.prefixes.empty()) {
    for (std::size_t i = 0; i < plain.count; ++i) {
      PrefetchCodeOf(database.code_index, plain.lines[i].address);
    }
    for (std::size_t i = 0; i < plain.count; ++i) {
      plain.slots[i] = static_cast<std::uint32_t>(endings.SlotOfCode(
          CodeOfAddress(database.code_index, database.index, plain.lines[i].address)));
    }
    return;
  }
  for (std::size_t i = 0; i < plain.count; ++i) {
    plain.addresses[i] = plain.lines[i].address;
  }
  FindOwners(database.index, std::span(plain.addresses.data(), plain.count),
             std::span(plain.owners.data(), plain.count));
  for (std::size_t i = 0; i < plain.count; ++i) {
    plain.slots[i] = static_cast<std::uint32_t>(endings.SlotOf(plain.owners[i]));
  }
}

// Appends the plain answer lines of the group: each text as it is (a plain address needs no
// escaping) and its code's ending, copied in fixed sizes into room made for the longest.
void AppendPlainLines(const AnswerFormatter& formatter, PlainLines& plain, const char* chunk_end,
                      Answers& answers) {
  const AnswerFormatter::PlainEndings endings = formatter.plain_endings();
  FindPlainEndings(formatter.database(), endings, plain);
  constexpr std::size_t kTextCopy = 16;  // a plain address has at most 15 bytes
  const std::size_t most_per_line =
      kTextCopy + std::max(AnswerFormatter::kPlainSlot, formatter.LongestPlainEnding());
  const std::size_t old_size = answers.output.size();
  answers.output.resize_and_overwrite(
      old_size + plain.count * most_per_line, [&](char* out, std::size_t) {
        char* write = out + old_size;
        const char* text = plain.start;
        const std::size_t count = plain.count;
        const PlainAddressLine* const lines = plain.lines.data();
        const std::uint32_t* const slots = plain.slots.data();
        for (std::size_t i = 0; i < count; ++i) {
          const PlainAddressLine line = lines[i];
          if (chunk_end - text >= static_cast<std::ptrdiff_t>(kTextCopy)) {
            std::memcpy(write, text, kTextCopy);
          } else {
            std::memcpy(write, text, line.text_size);
          }
          write += line.text_size;
          text += line.line_size;
          const std::size_t slot = slots[i];
          const std::size_t size = endings.sizes[slot];
          // Nearly every ending, "<TAB><TAB><LF>" for an unallocated address among them, fits
          // in the slot's first half.
          constexpr std::size_t kHalf = AnswerFormatter::kPlainSlot / 2;
          std::memcpy(write, endings.Slot(slot), kHalf);
          if (size > kHalf) [[unlikely]] {
            std::memcpy(write + kHalf, endings.Slot(slot) + kHalf, kHalf);
            if (size > AnswerFormatter::kPlainSlot) {
              const std::string_view rest = endings.Rest(slot);
              std::memcpy(write + AnswerFormatter::kPlainSlot, rest.data(), rest.size());
            }
          }
          write += size;
        }
        return static_cast<std::size_t>(write - out);
      });
  answers.inputs += plain.count;
  plain.count = 0;
}

// The plain answers of a chunk: runs of plain address lines are answered here, and each run of
// other lines as AnswerChunkByQueries would.
void AnswerChunkPlainly(const AnswerFormatter& formatter, std::string_view chunk,
                        QueryTextOptions reading, Answers& answers,
                        [[maybe_unused]] bool sixteen_bytes_at_once) {
  const char* next = chunk.data();
  const char* const end = next + chunk.size();
  const auto rest = [&] { return std::string_view(next, static_cast<std::size_t>(end - next)); };
  PlainLines plain;
  std::array<std::string_view, kGroup> others{};
  while (next != end) {
    plain.start = next;
    bool at_other_line = false;
    while (plain.count < kGroup && next != end) {
#ifdef ZORVIK_PLAIN_LINE_SSSE3
      if (sixteen_bytes_at_once) {
        plain.count +=
            ReadPlainAddressLines16(next, end, std::span(plain.lines).subspan(plain.count));
        if (plain.count == kGroup || next == end) {
          break;
        }
      }
#endif
      if (!ReadPlainAddressLine(rest(), plain.lines[plain.count])) {
        at_other_line = true;
        break;
      }
      next += plain.lines[plain.count++].line_size;
    }
    if (plain.count > 0) {
      AppendPlainLines(formatter, plain, end, answers);
    }
    if (!at_other_line) {
      continue;  // a full group, or the end
    }
    std::size_t other_count = 0;
    PlainAddressLine line;
    // The first is known not to be plain.
    while (other_count < kGroup && next != end &&
           (other_count == 0 || !ReadPlainAddressLine(rest(), line))) {
      std::string_view line_and_rest = rest();
      others[other_count++] = TakeLine(line_and_rest);
      next = line_and_rest.data();
    }
    if (other_count > 0) {
      AnswerInputs(formatter, std::span(others.data(), other_count), kLongestInputLine, reading,
                   answers);
    }
  }
}

}  // namespace

void AnswerInputs(const AnswerFormatter& formatter, std::span<const std::string_view> inputs,
                  std::size_t longest, QueryTextOptions reading, Answers& answers) {
  std::array<std::uint32_t, kGroup> ipv4{};
  std::array<Ipv6Address, kGroup> ipv6{};
  std::array<std::uint32_t, kGroup> as_numbers{};
  std::array<LookupAnswer, kGroup> ipv4_answers{};
  std::array<LookupAnswer, kGroup> ipv6_answers{};
  std::array<LookupAnswer, kGroup> as_number_answers{};
  std::array<Query, kGroup> queries{};
  std::array<std::optional<InputError>, kGroup> errors{};
  const AddressDatabase& database = formatter.database();
  for (std::size_t begin = 0; begin < inputs.size(); begin += kGroup) {
    const std::span<const std::string_view> batch =
        inputs.subspan(begin, std::min(kGroup, inputs.size() - begin));
    std::size_t ipv4_count = 0;
    std::size_t ipv6_count = 0;
    std::size_t as_number_count = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      errors[i].reset();
      if (batch[i].size() > longest) {
        errors[i] = LineTooLong{};
        continue;
      }
      auto query = ParseQuery(batch[i], reading);
      if (!query) {
        errors[i] = std::move(query).error();
        continue;
      }
      queries[i] = *query;
      if (const auto* address = std::get_if<Ipv4Query>(&query->value)) {
        ipv4[ipv4_count++] = address->address;
      } else if (const auto* address6 = std::get_if<Ipv6Query>(&query->value)) {
        ipv6[ipv6_count++] = address6->address;
      } else if (const auto* number = std::get_if<AsNumberQuery>(&query->value)) {
        as_numbers[as_number_count++] = number->number;
      }
    }
    AnswerAddresses(database, std::span(ipv4.data(), ipv4_count),
                    std::span(ipv4_answers.data(), ipv4_count));
    AnswerAddresses(database, std::span(ipv6.data(), ipv6_count),
                    std::span(ipv6_answers.data(), ipv6_count));
    AnswerAsNumbers(database, std::span(as_numbers.data(), as_number_count),
                    std::span(as_number_answers.data(), as_number_count));
    std::size_t next_ipv4 = 0;
    std::size_t next_ipv6 = 0;
    std::size_t next_as_number = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      ++answers.inputs;
      if (errors[i]) {
        const std::string_view shown =
            batch[i].size() > longest ? Utf8Prefix(batch[i], kShownOfLongLine) : batch[i];
        formatter.Append(answers.output, shown, Unexpected(*errors[i]));
        answers.not_addresses.push_back({answers.inputs, std::string(Tr("not an address")) + " (" +
                                                             Tr(Describe(*errors[i]).c_str()) +
                                                             "): " + std::string(shown)});
        continue;
      }
      const auto& value = queries[i].value;
      if (std::holds_alternative<Ipv4Query>(value)) {
        formatter.Append(answers.output, batch[i], ipv4_answers[next_ipv4++]);
      } else if (std::holds_alternative<Ipv6Query>(value)) {
        formatter.Append(answers.output, batch[i], ipv6_answers[next_ipv6++]);
      } else if (std::holds_alternative<AsNumberQuery>(value)) {
        formatter.Append(answers.output, batch[i], as_number_answers[next_as_number++]);
      } else if (const auto* range = std::get_if<Ipv4RangeQuery>(&value)) {
        AppendRange(formatter, answers.output, batch[i], RecordKind::kIpv4, database.index,
                    range->first, range->last, FormatDottedAddress);
      } else if (const auto* range6 = std::get_if<Ipv6RangeQuery>(&value)) {
        AppendRange(formatter, answers.output, batch[i], RecordKind::kIpv6, database.ipv6_index,
                    range6->first, range6->last, FormatIpv6Address);
      }
    }
  }
}

bool CanReadSixteenBytesAtOnce() {
#ifdef ZORVIK_PLAIN_LINE_SSSE3
  return CanReadPlainAddressLine16();
#else
  return false;
#endif
}

void AnswerPlainChunk(const AnswerFormatter& formatter, std::string_view chunk,
                      QueryTextOptions reading, Answers& answers, PlainLineReading how) {
  if (formatter.format() != OutputFormat::kPlain) {
    AnswerChunkByQueries(formatter, chunk, reading, answers);
    return;
  }
  AnswerChunkPlainly(formatter, chunk, reading, answers,
                     how == PlainLineReading::kSixteenBytesAtOnce && CanReadSixteenBytesAtOnce());
}

void AnswerChunk(const AnswerFormatter& formatter, std::string_view chunk, QueryTextOptions reading,
                 Answers& answers) {
  // Room for the answers of a log's lines, about twice their size, made at once: growing by
  // doubling would leave each job's buffer, used again, up to twice as large as it needs.
  answers.output.reserve(answers.output.size() + 2 * chunk.size() + kRoomForAGroup);
  AnswerPlainChunk(formatter, chunk, reading, answers, PlainLineReading::kSixteenBytesAtOnce);
}

void AnswerChunkByQueries(const AnswerFormatter& formatter, std::string_view chunk,
                          QueryTextOptions reading, Answers& answers) {
  std::array<std::string_view, kGroup> lines{};
  while (!chunk.empty()) {
    std::size_t count = 0;
    while (count < kGroup && !chunk.empty()) {
      lines[count++] = TakeLine(chunk);
    }
    AnswerInputs(formatter, std::span(lines.data(), count), kLongestInputLine, reading, answers);
  }
}

}  // namespace zorvik
