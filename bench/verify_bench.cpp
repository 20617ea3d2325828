// quorvel-cli verify beside quorvel-cli backup over many databases of one stand-in: the databases backed up in full
// by one run, verified (one VERIFYONLY each), given a differential and a log backup by a run each, and verified
// again (three VERIFYONLY each: the full, the differential based on it, the log that continues it). Each round on a
// stand-in of its own, so that every round verifies the same history. For each run: its time, the tool's CPU time
// (all its threads, from wait4), the stand-in's CPU time during it, the batches and logins its journal shows, the
// databases the closing line counts done and the backup files the server's messages name as verified.
//
//   verify_bench [--databases COUNT] [--rounds N]     (default: 1000 5)

#include "bench_support.h"
#include "standin_server.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Measured {
  double seconds = 0;
  double toolCpu = 0;
  double serverCpu = 0;
  size_t batches = 0;
  size_t logins = 0;
  size_t files = 0;  // "Backup file: " lines, one for each backup the verify batch took
  std::string closingLine;
};

size_t linesStartingWith(const std::string& output, const std::string& start) {
  size_t count = 0;
  for (size_t at = 0; at < output.size();) {
    const size_t end = std::min(output.find('\n', at), output.size());
    count += output.compare(at, start.size(), start) == 0;
    at = end + 1;
  }
  return count;
}

// One run of quorvel-cli against the server, the names given on its command line (so that the journal holds the
// action's batch alone, no listing).
Measured run(const testsupport::StandinServer& server, const std::string& dataLink, std::vector<std::string> args,
             const std::vector<std::string>& names) {
  args.insert(args.begin(), {QUORVEL_CLI, "--data-link", dataLink, "--timeout", "0"});
  args.insert(args.end(), names.begin(), names.end());
  const size_t batches = server.journalBatches().size(), logins = server.journalCount("login");
  const double serverBefore = bench::cpuSecondsOf(server.pid());
  const bench::Finished finished = bench::runProcess(args);
  Measured m;
  m.seconds = finished.seconds;
  m.toolCpu = finished.cpuSeconds;
  m.serverCpu = bench::cpuSecondsOf(server.pid()) - serverBefore;
  m.batches = server.journalBatches().size() - batches;
  m.logins = server.journalCount("login") - logins;
  m.files = linesStartingWith(finished.output, "Backup file: ");
  std::string output = finished.output;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  m.closingLine = output.substr(output.rfind('\n') + 1);
  return m;
}

void print(const char* step, const Measured& m) {
  std::printf("%-24s  %8.3f  %8.3f  %10.2f  %7zu  %6zu  %5zu  %s\n", step, m.seconds, m.toolCpu, m.serverCpu,
              m.batches, m.logins, m.files, m.closingLine.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int count = 1000, rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--databases") count = std::stoi(argv[i + 1]);
    else if (arg == "--rounds") rounds = std::stoi(argv[i + 1]);
  }
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("db_" + std::to_string(i) + "_名");

  const char* const steps[] = {"full backup", "verify (full)", "differential", "log backup", "verify (full, diff, log)"};
  std::map<std::string, std::vector<Measured>> measured;
  std::printf("%d user databases on one stand-in, %d rounds\n\n", count, rounds);
  std::printf("%-24s  %8s  %8s  %10s  %7s  %6s  %5s  %s\n", "step", "seconds", "tool cpu", "server cpu", "batches",
              "logins", "files", "closing line");
  for (int round = 0; round < rounds; ++round) {
    bench::BenchServer bench([&](const fs::path& dir, const std::string& password) {
      bench::makeState(dir, count, password);
      fs::create_directories(dir / "disks" / "D" / "SQLBAK");
    });
    const testsupport::StandinServer& server = bench.server();
    const std::string link = bench.dataLinkFile().toStdString();
    const std::vector<std::string> args[] = {
        {"backup", "--kind", "full"}, {"verify"}, {"backup", "--kind", "diff"}, {"backup", "--kind", "log"}, {"verify"}};
    for (size_t s = 0; s < std::size(steps); ++s) {
      const Measured m = run(server, link, args[s], names);
      print(steps[s], m);
      measured[steps[s]].push_back(m);
    }
    std::printf("\n");
  }

  const auto medianOf = [&](const char* step, double Measured::*field) {
    std::vector<double> values;
    for (const Measured& m : measured[step]) values.push_back(m.*field);
    return bench::median(values);
  };
  const double backup = medianOf("full backup", &Measured::seconds);
  std::printf("medians of %d rounds\n%-24s  %8s  %8s  %10s  %s\n", rounds, "step", "seconds", "tool cpu", "server cpu",
              "seconds / full backup");
  for (const char* step : steps)
    std::printf("%-24s  %8.3f  %8.3f  %10.2f  %.2f\n", step, medianOf(step, &Measured::seconds),
                medianOf(step, &Measured::toolCpu), medianOf(step, &Measured::serverCpu),
                medianOf(step, &Measured::seconds) / backup);
  return 0;
}
