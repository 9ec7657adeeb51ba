#include "lookup/address_database.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace zorvik {

Expected<AddressDatabase, LoadError> OpenAddressDatabase(const std::filesystem::path& folder) {
  auto data = LoadData(folder);
  if (!data) {
    return Unexpected(data.error());
  }
  AddressDatabase database{std::move(data).value(), {}, {}};
  database.index = BuildBlockIndex(database.data.blocks.rows);
  for (const std::string& code : database.data.blocks.codes) {
    database.country_row_of_code.push_back(CountryRowOf(database.data.countries, code));
  }
  return database;
}

namespace {

LookupAnswer AnswerOfOwner(const AddressDatabase& database, BlockIndex::Owner owner) {
  if (owner.row == BlockIndex::kNoRow) {
    return {};
  }
  return {owner.row, database.data.blocks.codes[owner.cc], database.NameOfCode(owner.cc), owner.cc};
}

}  // namespace

void AnswerAddresses(const AddressDatabase& database, std::span<const std::uint32_t> addresses,
                     std::span<LookupAnswer> answers) {
  constexpr std::size_t kBatch = 64;
  std::array<BlockIndex::Owner, kBatch> owners{};
  for (std::size_t begin = 0; begin < addresses.size(); begin += kBatch) {
    const std::size_t count = std::min(kBatch, addresses.size() - begin);
    FindOwners(database.index, addresses.subspan(begin, count), std::span(owners.data(), count));
    for (std::size_t i = 0; i < count; ++i) {
      answers[begin + i] = AnswerOfOwner(database, owners[i]);
    }
  }
}

LookupAnswer LookupAddressValue(const AddressDatabase& database, std::uint32_t address) {
  LookupAnswer answer;
  AnswerAddresses(database, std::span(&address, 1), std::span(&answer, 1));
  return answer;
}

Expected<LookupAnswer, AddressTextError> LookupAddressText(const AddressDatabase& database,
                                                           std::string_view text) {
  const auto address = ParseDottedAddress(text);
  if (!address) {
    return Unexpected(address.error());
  }
  return LookupAddressValue(database, *address);
}

}  // namespace zorvik
