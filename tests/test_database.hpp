#pragma once

#include <optional>

#include "lookup/address_database.hpp"
#include "test_folder.hpp"

namespace zorvik::testing {

// The database of a data folder written for a test; a folder that does not load is a test
// failure, named with its error, and gives none.
std::optional<AddressDatabase> OpenTestDatabase(const TestFolder& folder);

}  // namespace zorvik::testing
