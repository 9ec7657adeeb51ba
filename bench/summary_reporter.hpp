#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorvik::bench {

// Prints like the console reporter and remembers each benchmark's real time per iteration, so
// that the figures can be compared once every benchmark has run. Where a benchmark is
// repeated, the median counts.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  explicit SummaryReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override;

  [[nodiscard]] std::optional<double> SecondsPerIteration(const std::string& name) const;

 private:
  struct Figure {
    double seconds = 0;
    bool median = false;
  };
  std::map<std::string, Figure> figures_;
};

}  // namespace zorvik::bench
