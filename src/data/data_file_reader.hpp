#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/expected.hpp"
#include "data/file_access.hpp"
#include "data/line_reader.hpp"
#include "data/load_error.hpp"
#include "data/text_decoder.hpp"

namespace zorvik {

// Reads a data file line by line as UTF-8 text: the system code page, or UTF-8 when the file
// starts with the UTF-8 byte-order mark (which is not part of the first line).
class DataFileReader {
 public:
  static Expected<DataFileReader, LoadError> Open(const std::filesystem::path& path);

  // The next decoded line, valid until the next call; false at the end or on a read error.
  bool Next(std::string_view& line);

  [[nodiscard]] std::size_t line_number() const { return lines_.line_number(); }
  // Set when reading stopped because of a read error rather than the end of the file.
  [[nodiscard]] std::optional<LoadError> error() const;

 private:
  DataFileReader(std::filesystem::path path, FileHandle file);

  std::filesystem::path path_;
  FileHandle file_;
  LineReader lines_;
  TextDecoder decoder_{SourceEncoding::kSystemCodePage};
};

}  // namespace zorvik
