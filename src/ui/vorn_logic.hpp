#pragma once

#include <optional>
#include <string_view>

#include "lookup/address_database.hpp"

namespace zorvik {

// The window's two warnings, in UTF-16 as the windows show text (QString, wide Windows calls).
inline constexpr std::u16string_view kEmptyAddressMessage = u"IPｱﾄﾞﾚｽを入力してください。";
inline constexpr std::u16string_view kNotAnAddressMessage = u"IPアドレスの形式が正しくありません。";

// What the window does when Enter is pressed in the address box.
struct AddressBoxResponse {
  // When set, the window shows a warning box with this text and leaves the result boxes as
  // they are.
  std::optional<std::u16string_view> warning = std::nullopt;
  // Otherwise txtCC and txtCN get these, in UTF-8. Both are empty when no block holds the
  // address, so that an earlier country does not stand beside the new address. They point into
  // the database.
  std::string_view country_code = {};
  std::string_view country_name = {};
};

// Reads the address box's text (UTF-8) and looks it up in `database`.
AddressBoxResponse RespondToEnter(std::string_view address_text, const AddressDatabase& database);

}  // namespace zorvik
