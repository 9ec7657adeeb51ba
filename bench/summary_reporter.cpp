/*
 * Passes runs on to the console output, then keeps one figure per function name for later lookup
 * in seconds.
 */
#include "summary_reporter.hpp"

namespace zorvik::bench {

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) {
      continue;
    }
    const bool median = run.run_type == Run::RT_Aggregate;
    if (median && run.aggregate_name != "median") {
      continue;
    }
    Figure& figure = figures_[run.run_name.function_name];
    // A plain run never replaces a median; without one, the latest run stands.
    if (figure.median && !median) {
      continue;
    }
    // The multiplier is units per second: 250 us / 1e6 = 0.00025 s.
    figure.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    figure.median = median;
  }
}

std::optional<double> SummaryReporter::SecondsPerIteration(const std::string& name) const {
  const auto figure = figures_.find(name);
  if (figure == figures_.end()) {
    return std::nullopt;
  }
  return figure->second.seconds;
}

}  // namespace zorvik::bench
