#include "data/registry_file.hpp"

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

  std::vector<PieceResult> results(tasks.size());
  {
    const unsigned threads =
        options.threads != 0 ? options.threads : ThreadsToUse(LoadOptions::kMostThreads);
    std::vector<std::vector<char>> buffers(threads);
    RunTasks(tasks.size(), threads, [&](std::size_t i, unsigned worker) {
      const PlannedFile& file = planned[tasks[i].file];
      LoadRegistryPiece(file.file, file.plan.pieces[tasks[i].piece], file.plan.encoding,
                        files[tasks[i].file].registry, buffers[worker], results[i]);
    });
  }

  // Joined in file order and piece order, the table is the one that reading the files one
  // after another, line by line, would give.
  const std::size_t rows_before = table.rows.size();
  std::size_t rows = rows_before;
  for (const PieceResult& result : results) {
    rows += result.table.rows.size();
  }
  table.rows.reserve(rows);
  std::vector<FileReport> reports(planned.size());
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    FileReport& report = reports[tasks[i].file];
    PieceResult& result = results[i];
    if (result.read_error != 0) {
      table.rows.resize(rows_before);
      return LoadError{files[tasks[i].file].path, report.lines + result.error_line,
                       std::strerror(result.read_error)};
    }
    if (tasks[i].piece == 0) {
      report.path = files[tasks[i].file].path;
      report.first_line = std::move(result.report.first_line);
    }
    AppendBlocks(table, result.table, static_cast<std::uint32_t>(report.lines));
    JoinReport(report, result.report);
    result.table = {};
  }
  if (open_error) {
    table.rows.resize(rows_before);
    return *open_error;
  }
  return reports;
}

Expected<FileReport, LoadError> LoadRegistryFile(const std::filesystem::path& path,
                                                 std::size_t registry, BlockTable& table,
                                                 const LoadOptions& options) {
  const RegistryFileToLoad source{path, registry};
  auto reports = LoadRegistryFiles(std::span(&source, 1), table, options);
  if (!reports) {
    return reports.error();
  }
  return std::move(reports->front());
}

}  // namespace zorvik
