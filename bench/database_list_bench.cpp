// How long "连接数据库" takes from the click to the filled list, against FreeTDS's bsqldb fetching the same names
// from the same stand-in in the same run, for servers with many databases; and the peak memory of each.
//
//   database_list_bench [COUNT ...]        (default: 10000 100000)
//
// The stand-in's state is made by a child process (this program with --make-state), so that building the
// catalog does not count in the tool's peak memory.

#include "MSSQLlogmove/MSSQLlogmove.h"
#include "dataaccess/query.h"
#include "engine/catalog.h"
#include "data_link_file.h"
#include "standin_server.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Runs = 5;

struct NoDialogs : platform::MessageBox, platform::ErrorBox, platform::FolderBrowser, platform::DataLinkEditor,
                   platform::WebBrowser {
  void showMessage(const QString&) override {}
  void showError(const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
  std::optional<QString> chooseFolder(const QString&) override { return std::nullopt; }
  void open(const QString&) override {}
  void openUrl(const QUrl&) override {}
};

// Names in no particular order, so that the server really sorts them.
void makeState(const fs::path& dir, int count, const std::string& saPassword) {
  standin::Catalog catalog = standin::initialCatalog(saPassword, 0);
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(42));
  for (int i = 0; i < count; ++i)
    catalog.databases.push_back(
        standin::makeDatabase("db_" + std::to_string(order[i]) + "_名", catalog.nextDatabaseId++, 0, 16, 16));
  standin::saveCatalog(catalog, dir / "state.json");
}

// Runs a program with input on its standard input and its output thrown away; returns the seconds it took.
double runProcess(const std::vector<std::string>& args, const std::string& input) {
  int in[2];
  if (pipe(in) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + args[0]);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) throw std::runtime_error("write");
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return seconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void measure(const char* self, int count) {
  const std::string password = "Bench-sa-1";
  QTemporaryDir stateDir;
  {
    const fs::path dir = stateDir.path().toStdString();
    std::ofstream(dir / "sa-password") << password;
    runProcess({self, "--make-state", dir.string(), std::to_string(count), password}, "");
  }
  testsupport::StandinOptions options;
  options.stateDir = stateDir.path().toStdString();
  options.saPassword = password;
  testsupport::StandinServer server(options);
  const fs::path dataLinkFile = fs::path(stateDir.path().toStdString()) / "MSSQL.udl";
  testsupport::writeDataLinkFile(dataLinkFile, testsupport::sqlLoginInitString(server));

  NoDialogs dialogs;
  TMSSQL window({dialogs, dialogs, dialogs, dialogs, dialogs}, QString::fromStdString(dataLinkFile.string()));
  std::vector<double> clicks;
  double firstClick = 0;
  for (int i = 0; i <= Runs; ++i) {
    const auto start = Clock::now();
    window.连接数据库Click(nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (window.chklst1->count() != count + 4) throw std::runtime_error("the list is not full");
    if (i == 0) firstClick = seconds;  // connects first
    else clicks.push_back(seconds);
  }
  const long toolPeak = peakKiB();

  // A child started from this process would report this process's peak as its own, so GNU time, a small
  // process, starts bsqldb and reports its peak.
  std::vector<double> raw;
  long rawPeak = 0;
  setenv("TDSVER", "7.4", 1);
  const std::string query = "select name from master..sysdatabases order by name\ngo\n";
  const std::string peakFile = (fs::path(stateDir.path().toStdString()) / "bsqldb-peak").string();
  for (int i = 0; i <= Runs; ++i) {
    const double seconds = runProcess({"/usr/bin/time", "-f", "%M", "-o", peakFile, "bsqldb", "-S",
                                       "127.0.0.1:" + std::to_string(server.port()), "-U", "sa", "-P", password},
                                      query);
    if (i > 0) raw.push_back(seconds);
    long peak = 0;
    std::ifstream(peakFile) >> peak;
    rawPeak = std::max(rawPeak, peak);
  }
  const double tool = median(clicks), fetch = median(raw);
  std::printf("%9d  %10.3f  %10.3f  %10.3f  %6.2f  %12ld  %12ld\n", count, firstClick, tool, fetch, tool / fetch,
              toolPeak, rawPeak);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--make-state") {
    makeState(argv[2], std::stoi(argv[3]), argv[4]);
    return 0;
  }
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  dataaccess::initializeEnvironment();
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::stoi(argv[i]));
  if (counts.empty()) counts = {10000, 100000};
  std::printf("Seconds are medians of %d runs; the tool's click is connected already, its first click connects.\n"
              "    names  first click  click        bsqldb   click/bsqldb  tool peak KiB  bsqldb peak KiB\n", Runs);
  for (int count : counts) measure(argv[0], count);
  return 0;
}
