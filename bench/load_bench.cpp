// Many databases through the window against the stand-in: listed, all checked, cleaned in one click, then backed
// up in one click of each kind (full first, so that the differential and the log backups are allowed). For each
// click: how long it took, the window process's CPU time during it (the tool's own part: composing, sending,
// reading) and its share of the click, the stand-in's CPU time during it, how many requests reached the server
// (from its journal), the batch's size in bytes as it travels (UTF-16), and how many databases were processed.
//
//   load_bench [--timeout SECONDS] [COUNT ...]     (default: 1000 10000 32767; the tool's own command time-out,
//                                                    30 s, unless --timeout gives another, 0 for none)

#include "MSSQLlogmove/MSSQLlogmove.h"
#include "bench_support.h"
#include "dataaccess/query.h"
#include "no_dialogs.h"
#include "standin_server.h"
#include "text/strings.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <time.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Requests {
  size_t batches = 0;
  size_t logins = 0;
};

Requests requests(const testsupport::StandinServer& server) {
  return {server.journalCount("batch"), server.journalCount("login")};
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One click of a maintenance button, and what it cost.
void click(const char* action, TMSSQL& window, QPushButton* button, NoDialogs& dialogs,
           const testsupport::StandinServer& server, const std::function<size_t()>& processed, int count) {
  const Requests before = requests(server);
  dialogs.errors.clear();
  const double cpuBefore = processCpuSeconds(), serverBefore = bench::cpuSecondsOf(server.pid());
  const auto start = bench::Clock::now();
  button->click();
  const double seconds = bench::seconds(start);
  const double cpu = processCpuSeconds() - cpuBefore, serverCpu = bench::cpuSecondsOf(server.pid()) - serverBefore;
  const Requests after = requests(server);
  const qsizetype bytes = qsizetype(text::join(window.qry1.sql(), u"\n").size()) * 2;
  std::printf("%7d  %-12s %9.3f  %9.3f  %6.3f  %10.2f  %7zu  %6zu  %11lld  %9zu  %s\n", count, action, seconds, cpu,
              cpu / seconds, serverCpu, after.batches - before.batches, after.logins - before.logins,
              static_cast<long long>(bytes), processed(),
              dialogs.errors.isEmpty() ? "" : qPrintable(dialogs.errors.join(QStringLiteral(" / "))));
  std::fflush(stdout);
}

void measure(int count, std::optional<int> timeout) {
  bench::BenchServer bench([&](const fs::path& dir, const std::string& password) {
    bench::makeState(dir, count, password, true);
    fs::create_directories(dir / "disks" / "D" / "SQLBAK");
  });
  const testsupport::StandinServer& server = bench.server();

  NoDialogs dialogs;
  TMSSQL window(dialogs.services(), bench.dataLinkFile());
  if (timeout) window.qry1.setCommandTimeout(*timeout);
  window.连接数据库->click();
  // The user databases only: the system ones refuse a change of recovery model or a backup of some kinds.
  for (int row = 0; row < window.chklst1->count(); ++row) {
    QListWidgetItem* item = window.chklst1->item(row);
    if (item->text().startsWith(QStringLiteral("db_"))) item->setCheckState(Qt::Checked);
  }

  const auto userDatabases = [&](const auto& counted) {
    size_t n = 0;
    const nlohmann::json state = server.state();
    for (const auto& db : state["databases"])
      n += db["name"].get<std::string>().starts_with("db_") && counted(db);
    return n;
  };
  click("clean", window, window.删除数据库日志, dialogs, server,
        [&] { return userDatabases([](const nlohmann::json& db) { return db["recovery"] == "FULL"; }); }, count);
  const struct {
    const char* action;
    QRadioButton* kind;
    const char* type;
  } backups[] = {{"full backup", window.rb1, "D"}, {"differential", window.rb2, "I"}, {"log backup", window.rb3, "L"}};
  for (const auto& b : backups) {
    b.kind->setChecked(true);
    click(b.action, window, window.Button1, dialogs, server, [&] {
      const nlohmann::json state = server.state();
      return size_t(std::count_if(state["backups"].begin(), state["backups"].end(), [&](const nlohmann::json& r) {
        return r["type"] == b.type && r["database"].get<std::string>().starts_with("db_");
      }));
    }, count);
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  dataaccess::initializeEnvironment();
  std::optional<int> timeout;
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--timeout" && i + 1 < argc) timeout = std::stoi(argv[++i]);
    else counts.push_back(std::stoi(argv[i]));
  }
  if (counts.empty()) counts = {1000, 10000, 32767};
  std::printf("command time-out: %s\n", timeout ? (std::to_string(*timeout) + " s").c_str() : "the tool's own (30 s)");
  std::printf("  names  action         seconds   tool cpu  share   server cpu  batches  logins  batch bytes  processed"
              "  error\n");
  for (int count : counts) measure(count, timeout);
  return 0;
}
