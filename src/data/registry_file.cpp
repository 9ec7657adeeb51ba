#include "data/registry_file.hpp"

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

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
};

struct Piece {
  std::string_view bytes;
  std::future<void> done;
  PieceResult result;
};

// A registry file read whole, and its pieces on their way through the threads.
struct FileInWork {
  std::future<void> read;
  std::string bytes;
  std::optional<LoadError> read_error;
  std::vector<std::unique_ptr<Piece>> pieces;
};

constexpr std::size_t kShortestRecord = 21;  // "arin||ipv4|0.0.0.0|1" and its line end

void LoadPiece(std::string_view bytes, SourceEncoding encoding, std::size_t registry,
               PieceResult& result) {
  // Room for as many rows as the piece can hold at most, so that the table is never copied
  // while it grows; room that stays unused is never touched, so it costs address space only.
  result.table.rows.reserve(bytes.size() / kShortestRecord + 1);
  RegistryLineLoader loader(registry, result.table, result.report);
  DecodedLines lines(bytes, encoding);
  std::string_view line;
  while (lines.Next(line)) {
    loader.Add(line, lines.line_number());
  }
  result.report.lines = lines.line_number();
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

// Makes room for as many rows as the files can hold at most, so that the table is never
// copied while it grows. Room that stays unused is never touched, so it costs address space
// only.
void ReserveRows(const std::vector<FileInWork>& work, BlockTable& table) {
  std::size_t most = 0;
  for (const FileInWork& file : work) {
    most += file.bytes.size() / kShortestRecord + 1;
  }
  table.rows.reserve(table.rows.size() + most);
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

Expected<std::vector<FileReport>, LoadError> LoadFiles(std::span<const RegistryFileToLoad> files,
                                                       BlockTable& table,
                                                       const LoadOptions& options) {
  // The files are read side by side, each whole by a thread of its own; as soon as a file is
  // in, its pieces go to the threads. Files after one that cannot be read cannot change the
  // outcome, so their pieces are not read.
  // The work is declared first, so that the threads are joined before it goes: giving its
  // memory back to the system while they run would interrupt them all.
  std::vector<FileInWork> work(files.size());
  WorkerThreads threads(ThreadsFor(files, options));
  for (std::size_t i = 0; i < files.size(); ++i) {
    work[i].read = threads.Submit([&in_work = work[i], &path = files[i].path] {
      auto bytes = ReadDataFile(path);
      if (bytes) {
        in_work.bytes = std::move(bytes).value();
      } else {
        in_work.read_error = std::move(bytes).error();
      }
    });
  }
  std::optional<LoadError> read_error;
  std::size_t read_count = 0;
  for (; read_count < files.size(); ++read_count) {
    FileInWork& in_work = work[read_count];
    in_work.read.get();
    if (in_work.read_error) {
      read_error = std::move(in_work.read_error);
      break;
    }
    const SourceEncoding encoding = EncodingOf(in_work.bytes);
    for (const std::string_view piece_bytes :
         CutAtLineStarts(WithoutByteOrderMark(in_work.bytes), options.piece_size)) {
      auto piece = std::make_unique<Piece>();
      piece->bytes = piece_bytes;
      Piece& submitted = *piece;
      piece->done = threads.Submit([&submitted, encoding, registry = files[read_count].registry] {
        LoadPiece(submitted.bytes, encoding, registry, submitted.result);
      });
      in_work.pieces.push_back(std::move(piece));
    }
  }

  // The pieces are joined in file order and piece order, which gives the table that reading
  // the files one after another, line by line, would give.
  const std::size_t rows_before = table.rows.size();
  ReserveRows(work, table);
  std::vector<FileReport> reports(read_count);
  for (std::size_t i = 0; i < read_count; ++i) {
    FileReport& report = reports[i];
    report.path = files[i].path;
    report.first_line = FirstLine(work[i].bytes);
    report.KeepFirstLine(report.first_line);
    for (const auto& piece : work[i].pieces) {
      piece->done.get();  // rethrows what the piece's thread threw
      AppendBlocks(table, piece->result.table, static_cast<std::uint32_t>(report.lines));
      JoinReport(report, piece->result.report);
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
