/*
 * Turns the database loader's error result into a GoogleTest failure.
 */
#include "test_database.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace zorvik::testing {

std::optional<AddressDatabase> OpenTestDatabase(const TestFolder& folder) {
  auto database = OpenAddressDatabase(folder.path());
  if (!database) {
    // This does not stop the test, so callers must check the result.
    ADD_FAILURE() << Describe(database.error());
    return std::nullopt;
  }
  return std::move(database).value();
}

}  // namespace zorvik::testing
