#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/dotted_address.hpp"
#include "base/expected.hpp"
#include "data/load_data.hpp"
#include "data/load_error.hpp"
#include "lookup/block_index.hpp"
#include "lookup/ipv6_index.hpp"

namespace zorvik {

// The loaded tables with the search indexes built over them: everything a lookup needs.
struct AddressDatabase {
  LoadedData data;
  BlockIndex index;  // over the IPv4 rows
  Ipv6Index ipv6_index;
  BlockIndex asn_index;  // over the AS-number rows, numbers in the place of addresses
  // For each CodeId, the country row that CountryNameOf would find, resolved once.
  std::vector<std::optional<std::size_t>> country_row_of_code;

  [[nodiscard]] std::string_view NameOfCode(CodeId code) const {
    const auto& row = country_row_of_code[code];
    return row ? std::string_view(data.countries.rows[*row].Name) : std::string_view{};
  }
};

// Loads a data folder and builds the indexes.
Expected<AddressDatabase, LoadError> OpenAddressDatabase(const std::filesystem::path& folder);

// The answer for one address or AS number: the first block that holds it, with its code and
// name.
struct LookupAnswer {
  std::optional<std::size_t> row;  // in the rows of `kind`; empty when no block holds the value
  std::string_view cc;
  std::string_view name;
  CodeId code = 0;  // the id of cc in the block table, when a block holds the value
  RecordKind kind = RecordKind::kIpv4;
};

// The answers for many addresses at once (answers[i] for addresses[i]; the spans are of equal
// size), their searches overlapping. Every answer, for one address or a stream of them, comes
// from here.
void AnswerAddresses(const AddressDatabase& database, std::span<const std::uint32_t> addresses,
                     std::span<LookupAnswer> answers);

// The same for IPv6 addresses, and for AS numbers.
void AnswerAddresses(const AddressDatabase& database, std::span<const Ipv6Address> addresses,
                     std::span<LookupAnswer> answers);
void AnswerAsNumbers(const AddressDatabase& database, std::span<const std::uint32_t> numbers,
                     std::span<LookupAnswer> answers);

// The answer of the row that owns a piece of `kind` (kNoRow for a gap).
LookupAnswer AnswerOfRow(const AddressDatabase& database, RecordKind kind, std::uint32_t row);

// The same for one IPv4 address.
LookupAnswer LookupAddressValue(const AddressDatabase& database, std::uint32_t address);

// Converts the text and looks it up; an error when the text is not an address.
Expected<LookupAnswer, AddressTextError> LookupAddressText(const AddressDatabase& database,
                                                           std::string_view text);

}  // namespace zorvik
