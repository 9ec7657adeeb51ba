#include "ui/vorn_logic.hpp"

namespace zorvik {

AddressBoxResponse RespondToEnter(std::string_view address_text, const AddressDatabase& database) {
  if (address_text.empty()) {
    return {.warning = kEmptyAddressMessage};
  }
  // The window reads IPv4 addresses only. The lenient dotted reading takes a part that starts
  // with a colon as 0, so an IPv6 text ending in a dotted address (::ffff:1.1.1.1) would pass
  // for another IPv4 address; a colon marks it as IPv6.
  if (address_text.find(':') != std::string_view::npos) {
    return {.warning = kNotAnAddressMessage};
  }
  const auto answer = LookupAddressText(database, address_text);
  if (!answer) {
    return {.warning = kNotAnAddressMessage};
  }
  return {.country_code = answer->cc, .country_name = answer->name};
}

}  // namespace zorvik
