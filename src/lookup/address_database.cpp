#include "lookup/address_database.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zorvik {

Expected<AddressDatabase, LoadError> LoadAddressDatabase(const std::filesystem::path& folder) {
  auto data = LoadData(folder);
  if (!data) {
    return Unexpected(data.error());
  }
  auto loaded = std::make_shared<const LoadedData>(std::move(data).value());
  const BlockTable& blocks = loaded->blocks;
  AddressDatabase database;
  {
    // The indexes share nothing but the IPv4 ranges, so they are built side by side where the
    // processors allow it: the IPv6 one, the longest, and the AS-number one each on a thread of
    // its own, and the IPv4 sweep here, with the rest of the IPv4 index (after the rows' codes,
    // a pass over all rows) and the code index each on a thread that follows the sweep's
    // ranges as they come. Work that finds no thread runs here after the sweep, when all the
    // ranges are known.
    std::vector<std::function<void()>> after_sweep;
    const auto beside = [&](auto build) {
      try {
        return std::jthread(build);
      } catch (const std::system_error&) {
        after_sweep.emplace_back(build);
        return std::jthread();
      }
    };
    ItemFeed<BlockIndex::Range> feed;
    const auto follow_sweep = [&feed](auto& builder) {
      for (std::size_t seen = 0;;) {
        const auto known = feed.WaitBeyond(seen);
        builder.Take(known.items, known.last);
        if (known.last) {
          return;
        }
        seen = known.items.size();
      }
    };
    std::optional<BlockPrefixes> prefixes;
    SharedArray<CodeId> code_of_row;
    std::jthread prefix_build;
    std::jthread code_build;
    std::jthread ipv6_build;
    std::jthread asn_build;
    // Whatever ends the sweep, or keeps it from starting, the threads that follow it come to an
    // end before they are joined.
    const auto abandon = [](ItemFeed<BlockIndex::Range>* unfinished) { unfinished->Abandon(); };
    const std::unique_ptr<ItemFeed<BlockIndex::Range>, decltype(abandon)> sweep_ends(&feed,
                                                                                     abandon);
    prefix_build = beside([&] {
      code_of_row = SharedArray(CodesOfRows(blocks.rows));
      prefixes.emplace(blocks.rows.size());
      follow_sweep(*prefixes);
    });
    code_build = beside([&] {
      CodeIndexBuilder codes(blocks.rows, blocks.codes.size(), blocks.rows.size());
      follow_sweep(codes);
      database.code_index = std::move(codes).Finish();
    });
    ipv6_build = beside([&] { database.ipv6_index = BuildIpv6Index(blocks.ipv6_rows); });
    asn_build = beside([&] { database.asn_index = BuildBlockIndex(blocks.asn_rows); });
    SharedArray<BlockIndex::Range> ranges(BlockRangesOf(blocks.rows, &feed));
    for (const auto& build : after_sweep) {
      build();
    }
    for (std::jthread* build : {&prefix_build, &code_build, &ipv6_build, &asn_build}) {
      if (build->joinable()) {
        build->join();
      }
    }
    database.index = std::move(*prefixes).Finish(std::move(ranges), std::move(code_of_row));
  }
  database.rows = SharedArray<AddressBlock>(blocks.rows, loaded);
  database.ipv6_rows = SharedArray<Ipv6Block>(blocks.ipv6_rows, loaded);
  database.asn_rows = SharedArray<AddressBlock>(blocks.asn_rows, loaded);
  database.codes = MakeTextTable(blocks.codes);
  std::vector<std::string> names;
  names.reserve(blocks.codes.size());
  for (const std::string& code : blocks.codes) {
    const auto row = CountryRowOf(loaded->countries, code);
    names.push_back(row ? loaded->countries.rows[*row].Name : std::string());
  }
  database.names = MakeTextTable(names);
  database.details = MakeTextTable(blocks.details);
  PairCodeTexts(database);
  database.loaded = std::move(loaded);
  return database;
}

void PairCodeTexts(AddressDatabase& database) {
  std::vector<CodeTexts> texts;
  texts.reserve(database.codes.size() + 1);
  for (std::size_t code = 0; code < database.codes.size(); ++code) {
    texts.push_back({database.codes[code], database.names[code]});
  }
  texts.push_back({});
  database.code_texts = SharedArray<CodeTexts>(std::move(texts));
}

std::string AddressDatabase::DateText(std::uint32_t date) const {
  if ((date & BlockTable::kDateNumber) == 0) {
    return std::string(details[date]);
  }
  std::string text = std::to_string(date & ~BlockTable::kDateNumber);
  return std::string(8 - std::min<std::size_t>(text.size(), 8), '0') + text;
}

namespace {

// Written field by field into its place: an answer built aside and copied in was stored in
// pieces and read back whole, which the processor cannot forward and waits for.
void PutAnswerOfOwner(const AddressDatabase& database, RecordKind kind, BlockIndex::Owner owner,
                      LookupAnswer& answer) {
  answer.kind = kind;
  if (owner.row == BlockIndex::kNoRow) {
    answer.row.reset();
    answer.cc = {};
    answer.name = {};
    answer.code = 0;
    return;
  }
  const CodeTexts& texts = database.code_texts[owner.cc];
  answer.row = owner.row;
  answer.cc = texts.code;
  answer.name = texts.name;
  answer.code = owner.cc;
}

LookupAnswer AnswerOfOwner(const AddressDatabase& database, RecordKind kind,
                           BlockIndex::Owner owner) {
  LookupAnswer answer;
  PutAnswerOfOwner(database, kind, owner, answer);
  return answer;
}

// Answers in batches, so that the owners' searches overlap.
template <typename Value, typename Index>
void AnswerInBatches(const AddressDatabase& database, const Index& index, RecordKind kind,
                     std::span<const Value> values, std::span<LookupAnswer> answers) {
  constexpr std::size_t kBatch = 64;
  std::array<BlockIndex::Owner, kBatch> owners{};
  for (std::size_t begin = 0; begin < values.size(); begin += kBatch) {
    const std::size_t count = std::min(kBatch, values.size() - begin);
    FindOwners(index, values.subspan(begin, count), std::span(owners.data(), count));
    for (std::size_t i = 0; i < count; ++i) {
      PutAnswerOfOwner(database, kind, owners[i], answers[begin + i]);
    }
  }
}

}  // namespace

void AnswerAddresses(const AddressDatabase& database, std::span<const std::uint32_t> addresses,
                     std::span<LookupAnswer> answers) {
  AnswerInBatches(database, database.index, RecordKind::kIpv4, addresses, answers);
}

void AnswerAddresses(const AddressDatabase& database, std::span<const Ipv6Address> addresses,
                     std::span<LookupAnswer> answers) {
  AnswerInBatches(database, database.ipv6_index, RecordKind::kIpv6, addresses, answers);
}

void AnswerAsNumbers(const AddressDatabase& database, std::span<const std::uint32_t> numbers,
                     std::span<LookupAnswer> answers) {
  AnswerInBatches(database, database.asn_index, RecordKind::kAsn, numbers, answers);
}

LookupAnswer AnswerOfRow(const AddressDatabase& database, RecordKind kind, std::uint32_t row) {
  if (row == BlockIndex::kNoRow) {
    return AnswerOfOwner(database, kind, {row, 0});
  }
  const CodeId code = kind == RecordKind::kIpv4   ? database.index.code_of_row[row]
                      : kind == RecordKind::kIpv6 ? database.ipv6_index.code_of_row[row]
                                                  : database.asn_index.code_of_row[row];
  return AnswerOfOwner(database, kind, {row, code});
}

namespace {

CodeAnswer AnswerOfCode(const AddressDatabase& database, CodeId code) {
  const CodeTexts& texts = database.code_texts[code];
  return {true, texts.code, texts.name, code};
}

}  // namespace

CodeAnswer LookupAddressValueInRows(const AddressDatabase& database, std::uint32_t address) {
  const BlockIndex::Owner owner = FindOwner(database.index, address);
  return owner.row == BlockIndex::kNoRow ? CodeAnswer{} : AnswerOfCode(database, owner.cc);
}

Expected<CodeAnswer, AddressTextError> LookupAddressText(const AddressDatabase& database,
                                                         std::string_view text) {
  const auto address = ParseDottedAddress(text);
  if (!address) {
    return Unexpected(address.error());
  }
  return LookupAddressValue(database, *address);
}

}  // namespace zorvik
