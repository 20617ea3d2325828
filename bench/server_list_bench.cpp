// What `quorvel-cli servers` and the data link editor spend on the answers of one search: a flood as a hostile
// machine sends it (tests/support/hostile_answers.h) taken and listed, and the list of N distinct instances, each
// found twice, for N up to past the most one search takes. The list should grow as N log N: 16 times the instances
// some 24 times the time (16 for the names, 1.5 for the sort's log at 65,536 against 4,096), far from the 256 of a
// quadratic search for duplicates; the ratio is printed after the figures. bench/servers_flood_bench.sh times the
// program itself under a real flood.
//
//   server_list_bench [Google Benchmark options]     (default: 5 repetitions each, their medians compared)

#include "connection/server_list.h"
#include "hostile_answers.h"
#include "text/strings.h"

#include "benchmark_ratios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> flood(std::size_t answers, std::size_t entries) {
  std::size_t counter = 0;
  std::vector<std::string> datagrams;
  for (std::size_t i = 0; i < answers; ++i) datagrams.push_back(testsupport::floodAnswer(counter, entries));
  return datagrams;
}

void takeAndList(benchmark::State& state, const std::vector<std::string>& datagrams) {
  for (auto _ : state) {
    connection::ServerAnswers answers;
    for (const std::string& datagram : datagrams) {
      if (!answers.take(datagram)) break;
    }
    benchmark::DoNotOptimize(answers.list());
  }
}

// 48 datagrams as full as UDP carries (3 MB, 67,000 instances): the flood that once held the program a minute.
void FloodOfFullAnswers(benchmark::State& state) { takeAndList(state, flood(48, 0)); }

// Answers of 50 instances each, 1,000 of them: the search stops at the most instances it takes.
void FloodOfFiftyInstanceAnswers(benchmark::State& state) { takeAndList(state, flood(1000, 50)); }

void ServerList(benchmark::State& state) {
  std::vector<dataaccess::BrowsedInstance> instances;
  for (int copy = 0; copy < 2; ++copy) {
    for (long i = 0; i < state.range(0); ++i)
      instances.push_back({u"DB" + text::number(i % 97), u"SALES" + text::number(i), u"1433"});
  }
  for (auto _ : state) benchmark::DoNotOptimize(connection::serverList(instances));
}

BENCHMARK(FloodOfFullAnswers)->Unit(benchmark::kMillisecond);
BENCHMARK(FloodOfFiftyInstanceAnswers)->Unit(benchmark::kMillisecond);
BENCHMARK(ServerList)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::RatioReporter reporter(true);
  benchsupport::runBenchmarks(argc, argv, reporter);
  if (const auto ratio = reporter.ratio("ServerList/65536", "ServerList/4096"))
    std::printf("\nServerList 65,536 against 4,096 (N log N: about 24; quadratic: 256): %.2f\n", *ratio);
  return 0;
}
