#include "data/registry_file.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/ascii.hpp"
#include "base/fresh_memory.hpp"
#include "base/line_splitter.hpp"
#include "base/worker_threads.hpp"
#include "data/data_folder.hpp"
#include "data/decoded_lines.hpp"
#include "data/file_access.hpp"
#include "data/registry_line.hpp"

namespace zorvik {
namespace {

// What one piece of a registry file gave, with line numbers counted from the piece's first
// line; the rows' lines as well as the skips'.
struct PieceResult {
  BlockTable table;
  FileReport report;
  std::optional<LoadError> read_error;
};

// A piece owns the lines that start in [begin, end) of its file's text (the bytes after the
// byte-order mark); the last piece's end is the end of the file, wherever that is by then.
struct Piece {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  bool last = false;
  std::future<void> done;
  PieceResult result;
};

// A registry file, open, and its pieces on their way through the threads.
struct FileInWork {
  std::optional<DataFile> file;
  std::string head;  // the file's first bytes, to tell its encoding and its first line
  SourceEncoding encoding = SourceEncoding::kSystemCodePage;
  std::uint64_t text_start = 0;  // the length of its byte-order mark
  std::vector<std::unique_ptr<Piece>> pieces;
};

// The rows a piece gives, in memory that the pieces take in turn.
struct PieceRows {
  FreshVector<AddressBlock> rows;
  std::vector<Ipv6Block> ipv6_rows;
  std::vector<AddressBlock> asn_rows;
};

// The memory the pieces work in: the bytes each reads and the rows each gives, handed back once
// read or joined and taken again by the next piece, so that a load touches about its threads'
// worth of it rather than the files' size twice over. Fresh memory is costly to touch, and
// giving it back to the system while the threads run interrupts them all.
class PieceMemory {
 public:
  std::string TakeBytes() { return Take(bytes_); }
  void GiveBytes(std::string bytes) { Give(bytes_, std::move(bytes)); }
  PieceRows TakeRows() { return Take(rows_); }
  void GiveRows(PieceRows rows) {
    rows.rows.clear();
    rows.ipv6_rows.clear();
    rows.asn_rows.clear();
    Give(rows_, std::move(rows));
  }

 private:
  template <typename T>
  T Take(std::vector<T>& kept) {
    const std::lock_guard lock(mutex_);
    if (kept.empty()) {
      return T();
    }
    T taken = std::move(kept.back());
    kept.pop_back();
    return taken;
  }
  template <typename T>
  void Give(std::vector<T>& kept, T given) {
    const std::lock_guard lock(mutex_);
    kept.push_back(std::move(given));
  }

  std::mutex mutex_;
  std::vector<std::string> bytes_;
  std::vector<PieceRows> rows_;
};

constexpr std::size_t kShortestRecord = 21;      // "arin||ipv4|0.0.0.0|1" and its line end
constexpr std::size_t kShortestIpv6Record = 16;  // "arin||ipv6|::|0" and its line end
constexpr std::size_t kShortestAsnRecord = 14;   // "arin||asn|0|1" and its line end
// Read past a piece's end at first, so that the line open there mostly ends within one read.
constexpr std::size_t kLineSlack = 512;

// The bytes of a piece's lines, read into `bytes`: from the first line that starts in the piece
// to the end of the last one (its line end included), so that a LineSplitter over them gives
// exactly the piece's lines; empty when no line starts in it.
class PieceReader {
 public:
  PieceReader(const DataFile& file, std::uint64_t text_start, const Piece& piece,
              std::string& bytes)
      : file_(file),
        piece_(piece),
        // One byte before the piece is read too, to tell whether a line starts at its first.
        from_(piece.begin == 0 ? 0 : piece.begin - 1),
        offset_(text_start + from_),
        bytes_(bytes) {
    bytes_.clear();
  }

  Expected<std::string_view, LoadError> Lines() {
    const std::uint64_t first_wanted =
        piece_.last ? SaturatedSize(file_.size() - std::min(file_.size(), offset_)) + 1
                    : SaturatedSize(piece_.end - from_) + kLineSlack;
    if (auto error = ReadMore(first_wanted)) {
      return Unexpected(*std::move(error));
    }
    auto first = FirstLineStart();
    if (!first) {
      return Unexpected(std::move(first).error());
    }
    const std::uint64_t own_end = piece_.end - from_;
    if (*first >= bytes_.size() || (!piece_.last && *first >= own_end)) {
      return std::string_view();
    }
    auto end = piece_.last ? EndOfFile() : LineStartFrom(own_end - 1);
    if (!end) {
      return Unexpected(std::move(end).error());
    }
    return std::string_view(bytes_).substr(*first, *end - *first);
  }

 private:
  static std::size_t SaturatedSize(std::uint64_t size) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(size, SIZE_MAX / 2));
  }

  // Reads `wanted` bytes more, fewer at the end of the file; an error when a read fails.
  std::optional<LoadError> ReadMore(std::size_t wanted) {
    const std::size_t used = bytes_.size();
    std::optional<LoadError> error;
    std::size_t got = 0;
    bytes_.resize_and_overwrite(used + wanted, [&](char* data, std::size_t) {
      auto read = file_.ReadAt(offset_ + used, std::span(data + used, wanted));
      if (!read) {
        error = std::move(read).error();
      } else {
        got = *read;
      }
      return used + got;
    });
    at_end_ = error.has_value() || got < wanted;
    return error;
  }

  // Whether byte `at` is read (reading on as needed), false where the file ends first.
  Expected<bool, LoadError> Has(std::size_t at) {
    while (at >= bytes_.size() && !at_end_) {
      if (auto error = ReadMore(std::max(at + 1 - bytes_.size(), std::size_t{1} << 16))) {
        return Unexpected(*std::move(error));
      }
    }
    return at < bytes_.size();
  }

  // The first line start after the first line end at or after byte `at`: a CR LF pair ends a
  // line as one; the end of the bytes when no line end follows.
  Expected<std::size_t, LoadError> LineStartFrom(std::size_t at) {
    for (;;) {
      auto has = Has(at);
      if (!has) {
        return Unexpected(std::move(has).error());
      }
      if (!*has) {
        return bytes_.size();
      }
      const auto found =
          std::find_if(bytes_.begin() + static_cast<std::ptrdiff_t>(at), bytes_.end(), IsLineEnd);
      at = static_cast<std::size_t>(found - bytes_.begin());
      if (found != bytes_.end()) {
        break;
      }
    }
    if (bytes_[at] == '\r') {
      auto has_next = Has(at + 1);
      if (!has_next) {
        return Unexpected(std::move(has_next).error());
      }
      if (*has_next && bytes_[at + 1] == '\n') {
        return at + 2;
      }
    }
    return at + 1;
  }

  // Where the piece's first line starts: at the start of the text, or else after the first line
  // end from the byte before the piece on. Only a line end before the piece's last byte can
  // start a line in it, so no more than the piece is searched: in a file of one long line, the
  // pieces that hold none of its start would each read on to its end.
  Expected<std::size_t, LoadError> FirstLineStart() {
    if (piece_.begin == 0) {
      return 0;
    }
    if (piece_.last) {
      return LineStartFrom(0);
    }
    const std::size_t own_end = static_cast<std::size_t>(piece_.end - from_);
    const auto searched =
        bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(own_end - 1, bytes_.size()));
    const auto found = std::find_if(bytes_.begin(), searched, IsLineEnd);
    if (found == searched) {
      return own_end;
    }
    const auto at = static_cast<std::size_t>(found - bytes_.begin());
    return *found == '\r' && at + 1 < bytes_.size() && bytes_[at + 1] == '\n' ? at + 2 : at + 1;
  }

  Expected<std::size_t, LoadError> EndOfFile() {
    while (!at_end_) {
      if (auto error = ReadMore(std::size_t{1} << 16)) {
        return Unexpected(*std::move(error));
      }
    }
    return bytes_.size();
  }

  const DataFile& file_;
  const Piece& piece_;
  std::uint64_t from_;    // where the bytes read start, in the text
  std::uint64_t offset_;  // the same in the file
  std::string& bytes_;
  bool at_end_ = false;
};

void LoadPiece(const FileInWork& in_work, std::size_t registry, Piece& piece, PieceMemory& memory) {
  std::string bytes = memory.TakeBytes();
  auto lines = PieceReader(*in_work.file, in_work.text_start, piece, bytes).Lines();
  if (!lines) {
    piece.result.read_error = std::move(lines).error();
    memory.GiveBytes(std::move(bytes));
    return;
  }
  BlockTable& table = piece.result.table;
  PieceRows rows = memory.TakeRows();
  table.rows = std::move(rows.rows);
  table.ipv6_rows = std::move(rows.ipv6_rows);
  table.asn_rows = std::move(rows.asn_rows);
  // Room for as many rows as the piece can hold at most, so that the table is never copied
  // while it grows; room that stays unused is never touched, so it costs address space only.
  table.rows.reserve(lines->size() / kShortestRecord + 1);
  RegistryLineLoader loader(registry, table, piece.result.report);
  if (IsAscii(*lines)) {
    // As nearly all data is: no line needs decoding.
    piece.result.report.lines = loader.AddLines(*lines);
  } else {
    DecodedLines decoded(*lines, in_work.encoding);
    std::string_view line;
    while (decoded.Next(line)) {
      loader.Add(line, decoded.line_number());
    }
    piece.result.report.lines = decoded.line_number();
  }
  memory.GiveBytes(std::move(bytes));
}

// Adds one piece's report to that of its file; `report.lines` are the lines before the piece.
void JoinReport(FileReport& report, FileReport& piece) {
  report.skipped_count += piece.skipped_count;
  for (SkippedLine& skip : piece.skipped) {
    if (report.skipped.size() == FileReport::kKeptSkips) {
      break;
    }
    report.skipped.push_back({report.lines + skip.line, std::move(skip.reason)});
  }
  report.rows += piece.rows;
  report.ipv6_rows += piece.ipv6_rows;
  report.asn_rows += piece.asn_rows;
  report.lines += piece.lines;
  report.registry_lines += piece.registry_lines;
  report.records += piece.records;
  report.ipv4_records += piece.ipv4_records;
  if (!report.stated.records) {
    report.stated.records = piece.stated.records;
  }
  if (!report.stated.ipv4) {
    report.stated.ipv4 = piece.stated.ipv4;
  }
}

// The start of the first line, to tell in messages what the file is.
std::string FirstLine(std::string_view file_bytes) {
  DecodedLines lines = DecodedLines::OfFile(file_bytes.substr(0, 4 * FileReport::kFirstLineLength));
  std::string_view line;
  return lines.Next(line) ? std::string(line) : std::string();
}

// Makes room for as many rows of each kind as the files can hold at most, so that the table is
// never copied while it grows: each copy would also touch fresh memory, which is costly. Room
// that stays unused is never touched, so it costs address space only. The IPv4 rows are
// written once, as the pieces are joined, so their memory takes huge pages; the other kinds
// are too few to fill one.
void ReserveRows(const std::vector<FileInWork>& work, std::size_t files, BlockTable& table) {
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < files; ++i) {
    bytes += work[i].file->size();
  }
  const auto most = [bytes, files](std::size_t shortest) {
    return static_cast<std::size_t>(bytes / shortest) + files;
  };
  table.rows.reserve(table.rows.size() + most(kShortestRecord));
  table.ipv6_rows.reserve(table.ipv6_rows.size() + most(kShortestIpv6Record));
  table.asn_rows.reserve(table.asn_rows.size() + most(kShortestAsnRecord));
}

// One thread for each processor, but no more than there will be pieces: small files are not
// worth starting threads for.
unsigned ThreadsFor(std::span<const RegistryFileToLoad> files, const LoadOptions& options) {
  std::uintmax_t bytes = 0;
  for (const RegistryFileToLoad& file : files) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file.path, error);
    bytes += error ? 0 : size;
  }
  const std::uintmax_t pieces = bytes / std::max<std::size_t>(options.piece_size, 1) + files.size();
  const unsigned wanted = options.threads != 0 ? options.threads : UsableProcessors();
  return static_cast<unsigned>(std::clamp<std::uintmax_t>(pieces, 1, wanted));
}

// Opens a file and reads its first bytes; a failure as the load reports it.
std::optional<LoadError> OpenInWork(const std::filesystem::path& path, FileInWork& in_work) {
  auto file = DataFile::Open(path);
  if (!file) {
    return std::move(file).error();
  }
  std::string head(4 * FileReport::kFirstLineLength, '\0');
  auto got = file->ReadAt(0, head);
  if (!got) {
    return std::move(got).error();
  }
  head.resize(*got);
  in_work.encoding = EncodingOf(head);
  in_work.text_start = head.size() - WithoutByteOrderMark(head).size();
  in_work.head = std::move(head);
  in_work.file = std::move(file).value();
  return std::nullopt;
}

Expected<std::vector<FileReport>, LoadError> LoadFiles(std::span<const RegistryFileToLoad> files,
                                                       BlockTable& table,
                                                       const LoadOptions& options) {
  // The files are opened in order and cut into pieces by their size, and each piece reads its
  // own part of its file on one of the threads, in memory that the pieces share in turn. Files
  // after one that cannot be opened cannot change the outcome, so their pieces are not read.
  // The work is declared first, so that the threads are joined before it goes.
  std::vector<FileInWork> work(files.size());
  PieceMemory memory;
  WorkerThreads threads(ThreadsFor(files, options));
  const std::uint64_t piece_size = std::max<std::size_t>(options.piece_size, 1);
  std::optional<LoadError> read_error;
  std::size_t read_count = 0;
  for (; read_count < files.size(); ++read_count) {
    FileInWork& in_work = work[read_count];
    read_error = OpenInWork(files[read_count].path, in_work);
    if (read_error) {
      break;
    }
    const std::uint64_t text_size =
        in_work.file->size() - std::min(in_work.file->size(), in_work.text_start);
    const std::uint64_t pieces =
        std::max<std::uint64_t>(1, (text_size + piece_size - 1) / piece_size);
    for (std::uint64_t k = 0; k < pieces; ++k) {
      auto piece = std::make_unique<Piece>();
      piece->begin = k * piece_size;
      piece->end = (k + 1) * piece_size;
      piece->last = k + 1 == pieces;
      Piece& submitted = *piece;
      piece->done =
          threads.Submit([&in_work, &submitted, &memory, registry = files[read_count].registry] {
            LoadPiece(in_work, registry, submitted, memory);
          });
      in_work.pieces.push_back(std::move(piece));
    }
  }

  // The pieces are joined in file order and piece order, which gives the table that reading
  // the files one after another, line by line, would give.
  const std::size_t rows_before = table.rows.size();
  ReserveRows(work, read_count, table);
  std::vector<FileReport> reports(read_count);
  for (std::size_t i = 0; i < read_count; ++i) {
    FileReport& report = reports[i];
    report.path = files[i].path;
    report.first_line = FirstLine(work[i].head);
    report.KeepFirstLine(report.first_line);
    for (const auto& piece : work[i].pieces) {
      piece->done.get();  // rethrows what the piece's thread threw
      if (piece->result.read_error) {
        table.rows.resize(rows_before);
        return Unexpected(*std::move(piece->result.read_error));
      }
      BlockTable& part = piece->result.table;
      AppendBlocks(table, part, static_cast<std::uint32_t>(report.lines));
      JoinReport(report, piece->result.report);
      memory.GiveRows({std::move(part.rows), std::move(part.ipv6_rows), std::move(part.asn_rows)});
    }
    if (report.registry_lines == 0) {
      table.rows.resize(rows_before);
      return Unexpected(LoadError{
          files[i].path, 0,
          "holds no statistics of " + std::string(kRegistryFiles.at(files[i].registry).word),
          LoadFailureKind::kNotRegistryFile});
    }
  }
  if (read_error) {
    table.rows.resize(rows_before);
    return Unexpected(*std::move(read_error));
  }
  return reports;
}

}  // namespace

Expected<std::vector<FileReport>, LoadError> LoadRegistryFiles(
    std::span<const RegistryFileToLoad> files, BlockTable& table, const LoadOptions& options) {
  const std::size_t rows_before = table.rows.size();
  try {
    return LoadFiles(files, table, options);
  } catch (const std::exception& error) {
    table.rows.resize(rows_before);
    // Running out of memory or threads, here or on a thread that read a piece.
    return Unexpected(LoadError{files.empty() ? std::filesystem::path() : files.front().path, 0,
                                std::string("cannot be loaded: ") + error.what()});
  }
}

Expected<FileReport, LoadError> LoadRegistryFile(const std::filesystem::path& path,
                                                 std::size_t registry, BlockTable& table,
                                                 const LoadOptions& options) {
  const RegistryFileToLoad source{path, registry};
  auto reports = LoadRegistryFiles(std::span(&source, 1), table, options);
  if (!reports) {
    return Unexpected(reports.error());
  }
  return std::move(reports->front());
}

}  // namespace zorvik
