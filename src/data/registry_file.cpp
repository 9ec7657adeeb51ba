#include "data/registry_file.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "data/parallel_tasks.hpp"
#include "data/piece_plan.hpp"
#include "data/positional_file.hpp"
#include "data/registry_piece.hpp"

namespace zorvik {
namespace {

// A file opened once for all its pieces.
struct PlannedFile {
  PositionalFile file;
  PiecePlan plan;
};

struct PieceTask {
  std::size_t file = 0;
  std::size_t piece = 0;
};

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
  report.lines += piece.lines;
}

// Makes room for as many rows as the files can hold at most, so that the table is never
// copied while it grows. Room that stays unused is never touched, so it costs address space
// only.
void ReserveRows(const std::vector<PlannedFile>& planned, BlockTable& table) {
  constexpr std::uint64_t kShortestRecord = 21;  // "arin||ipv4|0.0.0.0|1" and its line end
  std::uint64_t most = 0;
  for (const PlannedFile& file : planned) {
    most += file.file.size().value_or(0) / kShortestRecord + 1;
  }
  if (most < table.rows.max_size() - table.rows.size()) {
    table.rows.reserve(table.rows.size() + static_cast<std::size_t>(most));
  }
}

}  // namespace

Expected<std::vector<FileReport>, LoadError> LoadRegistryFiles(
    std::span<const RegistryFileToLoad> files, BlockTable& table, const LoadOptions& options) {
  // Files after one that cannot be opened cannot change the outcome, so they are not read.
  std::vector<PlannedFile> planned;
  planned.reserve(files.size());
  std::optional<LoadError> open_error;
  std::vector<PieceTask> tasks;
  for (const RegistryFileToLoad& source : files) {
    auto file = PositionalFile::Open(source.path);
    if (!file) {
      open_error = file.error();
      break;
    }
    PiecePlan plan = PlanPieces(*file, options.piece_size);
    for (std::size_t piece = 0; piece < plan.pieces.size(); ++piece) {
      tasks.push_back({planned.size(), piece});
    }
    planned.push_back({std::move(file).value(), std::move(plan)});
  }

  // The pieces run on helper threads while this thread joins their results in file order
  // and piece order, as they come, and so gives the table that reading the files one after
  // another, line by line, would give. Joining as soon as a piece is ready keeps the joining
  // off the end of the load; this thread runs pieces itself only where no helper could be
  // started.
  std::vector<PieceResult> results(tasks.size());
  const unsigned threads =
      options.threads != 0 ? options.threads : ThreadsToUse(LoadOptions::kMostThreads);
  std::vector<std::vector<char>> buffers(threads + 1);
  OrderedTasks pieces(tasks.size(), [&](std::size_t i, unsigned worker) {
    const PlannedFile& file = planned[tasks[i].file];
    LoadRegistryPiece(file.file, file.plan.pieces[tasks[i].piece], file.plan.encoding,
                      files[tasks[i].file].registry, buffers[worker], results[i]);
  });
  // On one thread, or for one piece, helpers would only add the cost of starting them.
  const unsigned helper_count =
      threads > 1 && tasks.size() > 1
          ? static_cast<unsigned>(std::min<std::size_t>(threads, tasks.size()))
          : 0;
  HelperThreads helpers(helper_count, [&](unsigned worker) { pieces.Work(worker); });
  const bool help = helpers.size() == 0;

  const std::size_t rows_before = table.rows.size();
  ReserveRows(planned, table);
  std::vector<FileReport> reports(planned.size());
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    pieces.WaitFor(i, 0, help);
    FileReport& report = reports[tasks[i].file];
    PieceResult& result = results[i];
    if (result.read_error != 0) {
      pieces.Stop();
      helpers.Join();
      table.rows.resize(rows_before);
      return Unexpected(LoadError{files[tasks[i].file].path, report.lines + result.error_line,
                                  std::strerror(result.read_error)});
    }
    if (tasks[i].piece == 0) {
      report.path = files[tasks[i].file].path;
      report.first_line = std::move(result.report.first_line);
    }
    AppendBlocks(table, result.table, static_cast<std::uint32_t>(report.lines));
    JoinReport(report, result.report);
  }
  // The pieces' tables go once no other thread runs, so that giving their memory back to the
  // system does not interrupt the others.
  helpers.Join();
  if (open_error) {
    table.rows.resize(rows_before);
    return Unexpected(*open_error);
  }
  return reports;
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
