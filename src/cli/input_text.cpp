/*
 * Puts an input error into words, leaving query text errors to their own Describe.
 */
#include "cli/input_text.hpp"

namespace zorvik {

std::string Describe(const InputError& error) {
  if (const auto* text = std::get_if<QueryTextError>(&error)) {
    return Describe(*text);
  }
  return "longer than " + std::to_string(kLongestInputLine) + " bytes";
}

}  // namespace zorvik
