// The texts the maintenance actions compose from the check list: the selected-database list, the log cleanup
// batch and the backup batch, for 1,000, 10,000 and 32,767 checked names. Their cost should grow linearly: the
// 32,767 figure at most 3.6 times the 10,000 one (3.28 times as many names); the ratios are printed after the
// figures. Names like the stand-in's, with a quote in every tenth.
//
//   composition_bench [Google Benchmark options]     (default: 5 repetitions each, their medians compared)

#include "maintenance/backup.h"
#include "maintenance/log_cleanup.h"
#include "maintenance/selected_database_list.h"
#include "text/strings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<maintenance::CheckListItem> checkedNames(int count) {
  std::vector<maintenance::CheckListItem> items;
  items.reserve(size_t(count));
  for (int i = 0; i < count; ++i)
    items.push_back({text::format(u"db_%1_名%2", {text::number(i), i % 10 == 0 ? u"'s" : u""}), true});
  return items;
}

void SelectedDatabaseList(benchmark::State& state) {
  const auto items = checkedNames(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(maintenance::SelectedDatabaseList(items));
}

// The batches around a list made beforehand, as each action makes it once per click.
void LogCleanupBatch(benchmark::State& state) {
  const std::u16string list = maintenance::SelectedDatabaseList(checkedNames(int(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(maintenance::LogCleanupBatch(list));
}

void BackupBatch(benchmark::State& state) {
  const std::u16string list = maintenance::SelectedDatabaseList(checkedNames(int(state.range(0))));
  for (auto _ : state)
    benchmark::DoNotOptimize(maintenance::BackupBatch(list, u"D:\\SQLBAK", maintenance::bkFull));
}

// What a click composes: the list from the check list and the batch around it.
void CleanupClick(benchmark::State& state) {
  const auto items = checkedNames(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(maintenance::LogCleanupBatch(maintenance::SelectedDatabaseList(items)));
}

BENCHMARK(SelectedDatabaseList)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(LogCleanupBatch)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BackupBatch)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(CleanupClick)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMicrosecond);

// Keeps every run's time per iteration, by name, beside the usual console output.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5", aggregates = "--benchmark_report_aggregates_only=true";
  if (argc == 1) args.insert(args.end(), {repetitions.data(), aggregates.data()});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n32,767 names against 10,000 (linear: 3.28; target at most 3.6)\n");
  for (const char* name : {"SelectedDatabaseList", "LogCleanupBatch", "BackupBatch", "CleanupClick"}) {
    const std::string prefix = name;
    const auto time = [&](const char* names) {
      const auto found = reporter.times.find(prefix + names + "_median");
      return found != reporter.times.end() ? found : reporter.times.find(prefix + names);
    };
    const auto large = time("/32767");
    const auto small = time("/10000");
    if (large == reporter.times.end() || small == reporter.times.end()) continue;
    std::printf("  %-22s %6.2f\n", name, large->second / small->second);
  }
  return 0;
}
