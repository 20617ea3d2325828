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

#include "benchmark_ratios.h"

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

}  // namespace

int main(int argc, char** argv) {
  benchsupport::RatioReporter reporter(false);
  benchsupport::runBenchmarks(argc, argv, reporter);
  std::printf("\n32,767 names against 10,000 (linear: 3.28; target at most 3.6)\n");
  for (const std::string name : {"SelectedDatabaseList", "LogCleanupBatch", "BackupBatch", "CleanupClick"}) {
    if (const auto ratio = reporter.ratio(name + "/32767", name + "/10000"))
      std::printf("  %-22s %6.2f\n", name.c_str(), *ratio);
  }
  return 0;
}
