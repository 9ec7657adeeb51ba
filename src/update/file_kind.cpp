/*
 * Maps a standard file type to a fixed phrase; the phrases are string literals, so the returned
 * view stays valid for the whole run.
 */
#include "update/file_kind.hpp"

namespace zorvik {

std::string_view FileKind(std::filesystem::file_type type) {
  using std::filesystem::file_type;
  switch (type) {
    case file_type::regular:
      return "a file";
    case file_type::directory:
      return "a folder";
    case file_type::fifo:
      return "a FIFO";
    case file_type::block:
    case file_type::character:
      return "a device";
    case file_type::socket:
      return "a socket";
    case file_type::symlink:
      return "a link";
    case file_type::not_found:
      return "missing";
    // Covers none, unknown and types that a library adds.
    default:
      return "not a regular file";
  }
}

}  // namespace zorvik
