#include "update/windows_text.hpp"

#include <windows.h>

#include <system_error>

namespace zorvik {

std::string WindowsErrorText(unsigned long error) {
  // The C runtime's system category maps the common Windows codes to errno values.
  const std::error_condition condition =
      std::system_category().default_error_condition(static_cast<int>(error));
  if (condition.category() == std::generic_category()) {
    return condition.message();
  }
  return "Windows error " + std::to_string(error);
}

}  // namespace zorvik
