// How long "连接数据库" takes from the click to the filled list, against FreeTDS's bsqldb fetching the same names
// from the same stand-in in the same run; and, on the names it listed, all of them checked, how long the texts of
// both maintenance actions take to compose (the selected-database list, the cleanup batch, the backup batch)
// against that click.
//
//   database_list_bench [COUNT ...]        (default: 10000 32767 100000; 32,767 is SQL Server's most databases,
//                                            100,000 a stress figure)
//
// The stand-in's state is made by a child process (this program with --make-state), so that building the
// catalog does not count in the tool's peak memory.

#include "MSSQLlogmove/MSSQLlogmove.h"
#include "MSSQLlogmove/check_list.h"
#include "bench_support.h"
#include "dataaccess/query.h"
#include "maintenance/backup.h"
#include "maintenance/log_cleanup.h"
#include "no_dialogs.h"
#include "standin_server.h"

#include <QApplication>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Runs = 15;

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Both actions' texts for every listed name, checked.
double compose(const QListWidget& list) {
  const auto start = bench::Clock::now();
  const std::vector<maintenance::CheckListItem> items = ui::checkListItems(list);
  const std::u16string selected = maintenance::SelectedDatabaseList(items);
  const std::u16string cleanup = maintenance::LogCleanupBatch(selected);
  const std::u16string backup = maintenance::BackupBatch(selected, u"D:\\SQLBAK", maintenance::bkFull);
  const double seconds = bench::seconds(start);
  if (cleanup.size() + backup.size() < 2 * selected.size()) throw std::runtime_error("a batch lost its list");
  return seconds;
}

void measure(const char* self, int count) {
  bench::BenchServer bench([&](const fs::path& dir, const std::string& password) {
    bench::runProcess({self, "--make-state", dir.string(), std::to_string(count), password});
  });

  NoDialogs dialogs;
  TMSSQL window(dialogs.services(), bench.dataLinkFile());
  const auto click = [&] {
    const auto start = bench::Clock::now();
    window.连接数据库Click(nullptr);
    const double seconds = bench::seconds(start);
    if (window.chklst1->count() != count + 4) throw std::runtime_error("the list is not full");
    return seconds;
  };
  // A child started from this process would report this process's peak as its own, so GNU time, a small
  // process, starts bsqldb and reports its peak.
  long rawPeak = 0;
  setenv("TDSVER", "7.4", 1);
  const std::string query = "select name from master..sysdatabases order by name\ngo\n";
  const std::string peakFile = (bench.dir() / "bsqldb-peak").string();
  const auto fetch = [&] {
    const double seconds =
        bench::runProcess({"/usr/bin/time", "-f", "%M", "-o", peakFile, "bsqldb", "-S",
                           "127.0.0.1:" + std::to_string(bench.server().port()), "-U", "sa", "-P", bench.saPassword()},
                          query, bench::Output::Discard)
            .seconds;
    long peak = 0;
    std::ifstream(peakFile) >> peak;
    rawPeak = std::max(rawPeak, peak);
    return seconds;
  };

  // The first click connects; after it, and a first bsqldb, the two take turns, so that both meet the same
  // machine, and each pair gives a ratio.
  const double firstClick = click();
  fetch();
  std::vector<double> clicks, fetches, ratios;
  for (int i = 0; i < Runs; ++i) {
    clicks.push_back(click());
    fetches.push_back(fetch());
    ratios.push_back(clicks.back() / fetches.back());
  }
  const long toolPeak = peakKiB();

  for (int row = 0; row < window.chklst1->count(); ++row) window.chklst1->item(row)->setCheckState(Qt::Checked);
  std::vector<double> compositions;
  for (int i = 0; i < Runs; ++i) compositions.push_back(compose(*window.chklst1));

  const double tool = bench::median(clicks), texts = bench::median(compositions);
  std::printf("%9d  %11.3f  %8.3f  %8.3f  %12.2f  %11.4f  %14.3f  %13ld  %15ld\n", count, firstClick, tool,
              bench::median(fetches), bench::median(ratios), texts, texts / tool, toolPeak, rawPeak);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--make-state") {
    bench::makeState(argv[2], std::stoi(argv[3]), argv[4]);
    return 0;
  }
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  dataaccess::initializeEnvironment();
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::stoi(argv[i]));
  if (counts.empty()) counts = {10000, 32767, 100000};
  std::printf("Seconds are medians of %d runs, the click and bsqldb in turn, click/bsqldb the median of the pairs'\n"
              "ratios; the tool's click is connected already, its first click connects; texts: both actions' texts\n"
              "for all the names checked, composed in the window's process.\n"
              "    names  first click     click    bsqldb  click/bsqldb        texts     texts/click  tool peak KiB"
              "  bsqldb peak KiB\n",
              Runs);
  for (int count : counts) measure(argv[0], count);
  return 0;
}
