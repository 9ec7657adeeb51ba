#pragma once

#include <cstddef>
#include <vector>

#include "data/block_table.hpp"
#include "data/file_report.hpp"
#include "data/piece_plan.hpp"
#include "data/positional_file.hpp"
#include "data/text_decoder.hpp"

namespace zorvik {

// What one piece of a registry file gave, with line numbers counted from the piece's first
// line; the rows' lines as well as the skips'.
struct PieceResult {
  BlockTable table;
  FileReport report;           // lines, rows, skips; first_line only for the file's first piece
  int read_error = 0;          // the errno of a failed read, 0 if none
  std::size_t error_line = 0;  // with a read error: the first line that was not read whole
};

// Reads one piece of a registry's file and turns its lines into rows. The first piece (the
// one at offset 0) decides its encoding from its own start, and skips the byte-order mark;
// the others decode with `encoding`. `buffer` receives the piece's bytes; a thread passes the
// same one for each of its pieces, so that it is allocated once.
void LoadRegistryPiece(const PositionalFile& file, const FilePiece& piece, SourceEncoding encoding,
                       std::size_t registry, std::vector<char>& buffer, PieceResult& result);

}  // namespace zorvik
