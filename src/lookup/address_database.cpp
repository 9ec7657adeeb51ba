#include "lookup/address_database.hpp"

#include <utility>

namespace zorvik {

Expected<AddressDatabase, LoadError> OpenAddressDatabase(const std::filesystem::path& folder) {
  auto data = LoadData(folder);
  if (!data) {
    return data.error();
  }
  AddressDatabase database{std::move(data).value(), {}, {}};
  database.index = BuildBlockIndex(database.data.blocks.rows);
  for (const std::string& code : database.data.blocks.codes) {
    database.country_row_of_code.push_back(CountryRowOf(database.data.countries, code));
  }
  return database;
}

LookupAnswer LookupAddressValue(const AddressDatabase& database, std::uint32_t address) {
  const auto row = FindBlock(database.index, address);
  if (!row) {
    return {};
  }
  const AddressBlock& block = database.data.blocks.rows[*row];
  return {row, database.data.blocks.CodeOf(block), database.NameOfCode(block.cc)};
}

Expected<LookupAnswer, AddressTextError> LookupAddressText(const AddressDatabase& database,
                                                           std::string_view text) {
  const auto address = ParseDottedAddress(text);
  if (!address) {
    return address.error();
  }
  return LookupAddressValue(database, *address);
}

}  // namespace zorvik
