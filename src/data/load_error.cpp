/*
 * Builds message text from a load error, leaving out a line number of 0.
 */
#include "data/load_error.hpp"

namespace zorvik {

std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  // Copied byte by byte, since a char8_t string does not convert to std::string.
  return std::string(text.begin(), text.end());
}

std::string Describe(const LoadError& error) {
  std::string text = PathText(error.path);
  if (error.line != 0) {
    text += ':';
    text += std::to_string(error.line);
  }
  text += ": ";
  text += error.reason;
  return text;
}

}  // namespace zorvik
