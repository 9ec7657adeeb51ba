/*
 * Tells a file's encoding by its leading byte-order mark and cuts that mark off; the encoding must
 * be asked of the uncut bytes, since without the mark they count as system code page text.
 */
#include "data/decoded_lines.hpp"

namespace zorvik {

SourceEncoding EncodingOf(std::string_view file_start) {
  return file_start.starts_with(kUtf8ByteOrderMark) ? SourceEncoding::kUtf8
                                                    : SourceEncoding::kSystemCodePage;
}

std::string_view WithoutByteOrderMark(std::string_view file_bytes) {
  if (file_bytes.starts_with(kUtf8ByteOrderMark)) {
    file_bytes.remove_prefix(kUtf8ByteOrderMark.size());
  }
  return file_bytes;
}

}  // namespace zorvik
