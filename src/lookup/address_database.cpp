#include "lookup/address_database.hpp"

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

LookupAnswer LookupAddressValue(const AddressDatabase& database, std::uint32_t address) {
  return AnswerOfOwner(database, FindOwner(database.index, address));
}

LookupAnswer AnswerOfOwner(const AddressDatabase& database, BlockIndex::Owner owner) {
  if (owner.row == BlockIndex::kNoRow) {
    return {};
  }
  return {owner.row, database.data.blocks.codes[owner.cc], database.NameOfCode(owner.cc), owner.cc};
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
