#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/dotted_address.hpp"
#include "base/expected.hpp"
#include "base/shared_array.hpp"
#include "base/text_table.hpp"
#include "data/load_data.hpp"
#include "data/load_error.hpp"
#include "lookup/block_index.hpp"
#include "lookup/code_index.hpp"
#include "lookup/ipv6_index.hpp"

namespace zorvik {

// Everything a lookup needs: the search indexes, the rows they point to and the texts of their
// codes, names and details. Flat arrays, so that they can come from the kept index file as well
// as from loading the text files.
// A code's text and its name, side by side so that an answer reads them in one place.
struct CodeTexts {
  std::string_view code;
  std::string_view name;
};

struct AddressDatabase {
  BlockIndex index;      // over the IPv4 rows
  CodeIndex code_index;  // the IPv4 rows' codes alone, for the answers that need no row
  Ipv6Index ipv6_index;
  BlockIndex asn_index;  // over the AS-number rows, numbers in the place of addresses
  SharedArray<AddressBlock> rows;
  SharedArray<Ipv6Block> ipv6_rows;
  SharedArray<AddressBlock> asn_rows;
  TextTable codes;    // indexed by CodeId
  TextTable names;    // the name CountryNameOf gives each code, indexed by CodeId
  TextTable details;  // the date and status texts (see BlockTable::details)
  // codes[i] and names[i] for each CodeId i, views into the two tables, and last an empty pair
  // for no code (see PairCodeTexts).
  SharedArray<CodeTexts> code_texts;
  // The tables and reports of the text files, when the database was loaded from them rather
  // than from the kept index.
  std::shared_ptr<const LoadedData> loaded;
  // The writer of the kept index from these arrays, while the database is in use (see
  // WriteKeptIndexBehind); the last copy to go waits for it.
  std::shared_ptr<const void> index_writer;

  [[nodiscard]] std::string_view NameOfCode(CodeId code) const { return names[code]; }
  [[nodiscard]] std::string_view CodeText(CodeId code) const { return codes[code]; }
  [[nodiscard]] std::string DateText(std::uint32_t date) const;
  [[nodiscard]] std::string_view StatusText(std::uint32_t status) const { return details[status]; }
};

// Fills code_texts from codes and names, which must be of equal size, with the empty pair last.
void PairCodeTexts(AddressDatabase& database);

// Loads the text files of a data folder and builds the indexes, with nothing read from or
// written to the kept index.
Expected<AddressDatabase, LoadError> LoadAddressDatabase(const std::filesystem::path& folder);

// The database of a data folder: from its kept index when that matches the files, otherwise
// loaded from the text files, the index then written anew (see kept_index.hpp).
Expected<AddressDatabase, LoadError> OpenAddressDatabase(const std::filesystem::path& folder);

// What an open for some queries answers: IPv4 and IPv6 addresses and AS numbers.
struct PlainQueries {
  std::span<const std::uint32_t> ipv4;
  std::span<const Ipv6Address> ipv6;
  std::span<const std::uint32_t> as_numbers;
};

// A database that answers only `queries`, plainly (owner, code and name), from the kept index
// with only those answers' reads checked, so that a process asking for a few addresses or AS
// numbers neither reads nor checks the whole index; when that fails, OpenAddressDatabase's.
Expected<AddressDatabase, LoadError> OpenAddressDatabaseFor(const std::filesystem::path& folder,
                                                            const PlainQueries& queries);

// A database that answers IPv4 addresses plainly (owner, code and name), as the window does,
// from the kept index with only the arrays those answers read mapped and checked; when that
// fails, OpenAddressDatabase's.
Expected<AddressDatabase, LoadError> OpenAddressDatabaseForIpv4(
    const std::filesystem::path& folder);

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

// An answer without its block: whether a block holds the address, and the code and name of
// the first that does.
struct CodeAnswer {
  bool found = false;
  std::string_view cc;
  std::string_view name;
  CodeId code = 0;  // the id of cc in the block table, when found
};

// The code answer for one IPv4 address from the block index, for a database without a code
// index.
CodeAnswer LookupAddressValueInRows(const AddressDatabase& database, std::uint32_t address);

// The code answer for one IPv4 address, from the code index when the database has one. Inline,
// as the searches are: a caller's loop then overlaps one address's reads with the next's, which
// a call per address kept apart (half the time per answer).
inline CodeAnswer LookupAddressValue(const AddressDatabase& database, std::uint32_t address) {
  if (database.code_index.prefixes.empty()) [[unlikely]] {
    return LookupAddressValueInRows(database, address);
  }
  const std::uint32_t code = CodeOfAddress(database.code_index, database.index, address);
  const bool found = code != CodeIndex::kNoCode;
  // Clamped rather than branched on: whether a spread address is held is as good as random. The
  // last texts are the empty ones of no code.
  const CodeTexts& texts =
      database.code_texts[std::min<std::size_t>(code, database.code_texts.size() - 1)];
  return {found, texts.code, texts.name, found ? code : CodeId{0}};
}

// Converts the text and looks it up; an error when the text is not an address.
Expected<CodeAnswer, AddressTextError> LookupAddressText(const AddressDatabase& database,
                                                         std::string_view text);

}  // namespace zorvik
