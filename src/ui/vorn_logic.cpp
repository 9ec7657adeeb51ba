#include "ui/vorn_logic.hpp"

namespace zorvik {

AddressBoxResponse RespondToEnter(std::string_view address_text, const AddressDatabase& database) {
  if (address_text.empty()) {
    return {.warning = kEmptyAddressMessage};
  }
  const auto answer = LookupAddressText(database, address_text);
  if (!answer) {
    return {.warning = kNotAnAddressMessage};
  }
  return {.country_code = answer->cc, .country_name = answer->name};
}

}  // namespace zorvik
