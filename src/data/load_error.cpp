#include "data/load_error.hpp"

namespace zorvik {

std::string Describe(const LoadError& error) {
  std::string text = error.path.string();
  if (error.line != 0) {
    text += ':';
    text += std::to_string(error.line);
  }
  text += ": ";
  text += error.reason;
  return text;
}

}  // namespace zorvik
