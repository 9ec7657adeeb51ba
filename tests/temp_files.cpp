/*
 * Turns strings into temporary files for tests and reads files back whole as strings.
 */
#include "temp_files.hpp"

#include <array>
#include <fstream>
#include <sstream>

namespace zorvik::testing {

TempFile FileHolding(std::string_view bytes) {
  TempFile file(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  // Without this a reader would start after the bytes just written.
  std::rewind(file.get());
  return file;
}

std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  // 5000 bytes arrive as 4096, then 904, then 0, which ends the loop.
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    text.append(buffer.data(), got);
  }
  return text;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace zorvik::testing
