// quorvel-cli over a fleet: COUNT stand-ins on loopback, one process each, of DATABASES user databases each, every
// backup statement slowed so that a server's batch takes BATCH seconds, all backed up in full (--user-databases) by
// one run of quorvel-cli for each --jobs given. For each run: its time, its speed-up over the first run, the
// tool's CPU time (all its threads, from wait4) per server and as a share of the run, the requests the servers'
// journals show, and how many databases the run's closing line counts done.
//
//   fleet_bench [--servers COUNT] [--databases N] [--batch SECONDS] [JOBS ...]   (default: 100 10 1, jobs 1 4 16)

#include "bench_support.h"
#include "data_link_file.h"
#include "standin_server.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system, every thread of the program
  int exitCode = -1;
  std::string lastLine;  // of its standard output: the run's closing line
};

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Runs the program with its standard output read here (the server's messages, then the closing line) and its
// standard error on ours.
Run runCli(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = bench::Clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (failed != 0) throw std::runtime_error("cannot start " + args[0]);
  std::string output;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = bench::seconds(start);
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  run.lastLine = output.substr(output.rfind('\n') + 1);
  return run;
}

struct Fleet {
  QTemporaryDir folder;
  std::vector<std::unique_ptr<testsupport::StandinServer>> servers;
  std::string list;  // the servers file

  size_t requests(std::string_view kind) const {
    size_t count = 0;
    for (const auto& server : servers) count += server->journalCount(kind);
    return count;
  }
};

void makeFleet(Fleet& fleet, int count, int databases, double batchSeconds) {
  const std::string password = "Bench-sa-1";
  const fs::path root = fleet.folder.path().toStdString();
  std::ofstream list(root / "servers");
  for (int i = 0; i < count; ++i) {
    const fs::path dir = root / ("server" + std::to_string(i));
    bench::makeState(dir, databases, password);
    fs::create_directories(dir / "disks" / "D" / "SQLBAK");
    testsupport::StandinOptions options;
    options.stateDir = dir;
    options.saPassword = password;
    options.delays = {"backup=" + std::to_string(batchSeconds / databases)};
    fleet.servers.push_back(std::make_unique<testsupport::StandinServer>(options));
    testsupport::writeDataLinkFile(dir / "MSSQL.udl", testsupport::sqlLoginInitString(*fleet.servers.back()));
    list << (dir / "MSSQL.udl").string() << '\n';
  }
  fleet.list = (root / "servers").string();
}

}  // namespace

int main(int argc, char** argv) {
  int count = 100, databases = 10;
  double batchSeconds = 1;
  std::vector<int> jobs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--servers" && i + 1 < argc) {
      count = std::stoi(argv[++i]);
    } else if (arg == "--databases" && i + 1 < argc) {
      databases = std::stoi(argv[++i]);
    } else if (arg == "--batch" && i + 1 < argc) {
      batchSeconds = std::stod(argv[++i]);
    } else {
      jobs.push_back(std::stoi(arg));
    }
  }
  if (jobs.empty()) jobs = {1, 4, 16};

  Fleet fleet;
  const auto made = bench::Clock::now();
  makeFleet(fleet, count, databases, batchSeconds);
  std::printf("%d stand-ins of %d user databases each, started in %.1f s; each backup statement %.3f s\n\n", count,
              databases, bench::seconds(made), batchSeconds / databases);
  std::printf("%5s  %9s  %8s  %9s  %14s  %9s  %7s  %6s  %s\n", "jobs", "seconds", "speed-up", "tool cpu",
              "cpu per server", "cpu share", "batches", "logins", "closing line");
  double first = 0;
  for (const int n : jobs) {
    const size_t batches = fleet.requests("batch"), logins = fleet.requests("login");
    const Run run = runCli({QUORVEL_CLI, "--servers", fleet.list, "--jobs", std::to_string(n), "--timeout", "0",
                            "backup", "--kind", "full", "--user-databases"});
    if (first == 0) first = run.seconds;
    std::printf("%5d  %9.2f  %8.2f  %9.3f  %14.4f  %9.4f  %7zu  %6zu  %s%s\n", n, run.seconds, first / run.seconds,
                run.cpuSeconds, run.cpuSeconds / count, run.cpuSeconds / run.seconds,
                fleet.requests("batch") - batches, fleet.requests("login") - logins, run.lastLine.c_str(),
                run.exitCode == 0 ? "" : (" (exit code " + std::to_string(run.exitCode) + ")").c_str());
    std::fflush(stdout);
  }
  return 0;
}
