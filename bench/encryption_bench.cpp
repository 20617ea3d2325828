// What encryption costs "连接数据库": the click on a connection already made, and the first click (connecting
// included), for data links that protect the session in each of the ways the tool can connect, against the same
// stand-in in the same run, the variants taking turns.
//
//   encryption_bench [COUNT]        (default: 32767, SQL Server's most databases)
//
// The variants: the default data link of a SQL login (the tool asks FreeTDS for encryption, so that the password
// is never sent in the clear, and the server encrypts the whole session); "Use Encryption for Data" with "Trust
// Server Certificate"; and, as references that the tool itself never makes for a password, an ODBC data link at
// FreeTDS's own default (only the login packet encrypted) and one without TLS at all.

#include "MSSQLlogmove/MSSQLlogmove.h"
#include "bench_support.h"
#include "data_link_file.h"
#include "dataaccess/query.h"
#include "no_dialogs.h"
#include "standin_server.h"

#include <QApplication>
#include <QListWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int ConnectedRuns = 15;
constexpr int FirstClickRuns = 7;

struct Variant {
  const char* name;
  std::string initString;
  std::vector<double> connected;
  std::vector<double> first;
};

std::vector<Variant> variants(const bench::BenchServer& bench, int port) {
  const std::string login = "User ID=sa;Password=" + bench.saPassword() + ";Persist Security Info=True;";
  const std::string server = "127.0.0.1," + std::to_string(port);
  const std::string odbc = "Driver=FreeTDS;Server=127.0.0.1;Port=" + std::to_string(port) + ";TDS_Version=7.4;";
  return {
      {"default data link", "Provider=SQLOLEDB.1;" + login + "Initial Catalog=master;Data Source=" + server, {}, {}},
      {"Use Encryption for Data",
       "Provider=SQLOLEDB.1;" + login +
           "Initial Catalog=master;Use Encryption for Data=True;Trust Server Certificate=True;Data Source=" + server,
       {}, {}},
      {"login only (FreeTDS request)", "Provider=MSDASQL.1;" + login + "Extended Properties=\"" + odbc + "Encryption=request\"", {}, {}},
      {"no TLS (FreeTDS off)", "Provider=MSDASQL.1;" + login + "Extended Properties=\"" + odbc + "Encryption=off\"", {}, {}},
  };
}

double click(TMSSQL& window, int expected) {
  const auto start = bench::Clock::now();
  window.连接数据库Click(nullptr);
  const double seconds = bench::seconds(start);
  if (window.chklst1->count() != expected) throw std::runtime_error("the list is not full");
  return seconds;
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
  const int count = argc > 1 ? std::stoi(argv[1]) : 32767;
  const char* self = argv[0];

  bench::BenchServer bench([&](const fs::path& dir, const std::string& password) {
    bench::runProcess({self, "--make-state", dir.string(), std::to_string(count), password});
  });
  auto all = variants(bench, bench.server().port());
  std::vector<QString> links;
  for (size_t i = 0; i < all.size(); ++i) {
    const fs::path path = bench.dir() / ("variant" + std::to_string(i) + ".udl");
    testsupport::writeDataLinkFile(path, all[i].initString);
    links.push_back(QString::fromStdString(path.string()));
  }

  NoDialogs dialogs;
  // The first click of a window connects: a window of its own for each run.
  for (int run = 0; run < FirstClickRuns; ++run) {
    for (size_t i = 0; i < all.size(); ++i) {
      TMSSQL window(dialogs.services(), links[i]);
      all[i].first.push_back(click(window, count + 4));
    }
  }
  std::vector<std::unique_ptr<TMSSQL>> windows;
  for (size_t i = 0; i < all.size(); ++i) {
    windows.push_back(std::make_unique<TMSSQL>(dialogs.services(), links[i]));
    click(*windows.back(), count + 4);
  }
  for (int run = 0; run < ConnectedRuns; ++run) {
    for (size_t i = 0; i < all.size(); ++i) all[i].connected.push_back(click(*windows[i], count + 4));
  }

  const double defaultClick = bench::median(all[0].connected);
  const double clearFirst = bench::median(all[3].first);
  std::printf("%d names; medians of %d connected clicks and %d first clicks, the variants in turn\n", count,
              ConnectedRuns, FirstClickRuns);
  std::printf("%-30s  %13s  %20s  %9s  %16s\n", "data link", "connected (s)", "connected / default", "first (s)",
              "first / no TLS");
  for (auto& v : all) {
    const double connected = bench::median(v.connected), first = bench::median(v.first);
    std::printf("%-30s  %13.3f  %20.2f  %9.3f  %16.2f\n", v.name, connected, connected / defaultClick, first,
                first / clearFirst);
  }
  return 0;
}
