#pragma once
// Running a program's Google benchmarks and reading back their times, for the ratios the programs print after
// them: how a time grows with the size it was measured at.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace benchsupport {

// Each run's time per iteration by name, CPU or wall-clock, beside the usual console output.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(bool cpuTime) : cpuTime_(cpuTime) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      times_[run.benchmark_name()] = cpuTime_ ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // The median of the repetitions where there were several, else the one time; none when it did not run.
  std::optional<double> time(const std::string& name) const {
    auto found = times_.find(name + "_median");
    if (found == times_.end()) found = times_.find(name);
    return found == times_.end() ? std::nullopt : std::optional<double>(found->second);
  }
  // larger's time over smaller's, where both ran.
  std::optional<double> ratio(const std::string& larger, const std::string& smaller) const {
    const auto a = time(larger);
    const auto b = time(smaller);
    return a && b ? std::optional<double>(*a / *b) : std::nullopt;
  }

 private:
  bool cpuTime_;
  std::map<std::string, double> times_;
};

// Runs the benchmarks that the command line selects; without arguments, five repetitions of each, of which only
// the aggregates are shown.
inline void runBenchmarks(int argc, char** argv, RatioReporter& reporter) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5", aggregates = "--benchmark_report_aggregates_only=true";
  if (argc == 1) args.insert(args.end(), {repetitions.data(), aggregates.data()});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace benchsupport
