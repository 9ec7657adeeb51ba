// How a property fails in a fuzz target: the process stops, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "checks.hpp"

namespace zorvik::fuzz {

void Require(bool holds, std::string_view property) {
  if (!holds) {
    std::fprintf(stderr, "property does not hold: %.*s\n", static_cast<int>(property.size()),
                 property.data());
    std::abort();
  }
}

}  // namespace zorvik::fuzz
