/*
 * Streams a data file one line at a time and decodes each line to UTF-8. Next returns false both
 * at the end and on a failed read, so a caller must ask error() afterwards to tell a complete file
 * from a broken one.
 */
#include "data/data_file_reader.hpp"

#include <cstring>
#include <utility>

namespace zorvik {

Expected<DataFileReader, LoadError> DataFileReader::Open(const std::filesystem::path& path) {
  auto file = OpenForReading(path);
  if (!file) {
    return Unexpected(file.error());
  }
  return DataFileReader(path, std::move(file).value());
}

DataFileReader::DataFileReader(std::filesystem::path path, FileHandle file)
    : path_(std::move(path)), file_(std::move(file)), lines_(file_.get()) {}

bool DataFileReader::Next(std::string_view& line) {
  std::string_view bytes;
  if (!lines_.Next(bytes)) {
    return false;
  }
  if (lines_.line_number() == 1 &&
      bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    // The replaced decoder stays in use for the lines that follow, which carry no mark of their
    // own.
    decoder_ = TextDecoder(SourceEncoding::kUtf8);
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
  }
  line = decoder_.ToUtf8(bytes);
  return true;
}

std::optional<LoadError> DataFileReader::error() const {
  if (lines_.read_error() == 0) {
    return std::nullopt;
  }
  return LoadError{path_, lines_.line_number() + 1, std::strerror(lines_.read_error())};
}

}  // namespace zorvik
