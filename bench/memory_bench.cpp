// Peak resident memory of the tool after listing many databases, and after cleaning them all in one click, beside
// that of its idle window: each is a process of its own, the window shown and painted, the stand-in another process.
//
//   memory_bench [COUNT]        (default 32767, SQL Server's most databases)

#include "MSSQLlogmove/MSSQLlogmove.h"
#include "bench_support.h"
#include "dataaccess/query.h"
#include "no_dialogs.h"
#include "qt_edge/qt_translation.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

constexpr int Runs = 3;

// The window as the application starts it, shown and given time to paint; listed when a data link is given, and
// then with every user database checked and cleaned when clean is set.
int window(int argc, char** argv, const char* dataLinkFile, int expected, bool clean) {
  QApplication application(argc, argv);
  platform::installQtTranslation(application);
  dataaccess::initializeEnvironment();
  NoDialogs dialogs;
  TMSSQL window(dialogs.services(), QString::fromUtf8(dataLinkFile ? dataLinkFile : "/nonexistent/MSSQL.udl"));
  window.show();
  const auto settle = [&] {
    QTimer::singleShot(300, &application, &QCoreApplication::quit);
    application.exec();
  };
  settle();
  if (dataLinkFile) {
    window.连接数据库Click(nullptr);
    if (window.chklst1->count() != expected) return 1;
    window.chklst1->scrollToBottom();
    settle();
  }
  if (clean) {
    for (int row = 0; row < window.chklst1->count(); ++row) {
      QListWidgetItem* item = window.chklst1->item(row);
      if (item->text().startsWith(QStringLiteral("db_"))) item->setCheckState(Qt::Checked);
    }
    window.删除数据库日志Click(nullptr);
    if (!dialogs.errors.isEmpty()) return 1;
    settle();
  }
  std::printf("%ld\n", bench::peakResidentKiB());
  return 0;
}

long peakOf(const std::vector<std::string>& args) {
  std::vector<double> peaks;
  for (int i = 0; i < Runs; ++i) peaks.push_back(std::stod(bench::runProcess(args).output));
  return long(bench::median(peaks));
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 2 && std::string(argv[1]) == "--idle") return window(argc, argv, nullptr, 0, false);
  if (argc == 4 && std::string(argv[1]) == "--listed") return window(argc, argv, argv[2], std::stoi(argv[3]), false);
  if (argc == 4 && std::string(argv[1]) == "--cleaned") return window(argc, argv, argv[2], std::stoi(argv[3]), true);

  const int count = argc > 1 ? std::stoi(argv[1]) : 32767;
  bench::BenchServer bench([&](const std::filesystem::path& dir, const std::string& password) {
    bench::makeState(dir, count, password);
  });
  const std::string dataLinkFile = bench.dataLinkFile().toStdString();

  const long idle = peakOf({argv[0], "--idle"});
  const long listed = peakOf({argv[0], "--listed", dataLinkFile, std::to_string(count + 4)});
  const long cleaned = peakOf({argv[0], "--cleaned", dataLinkFile, std::to_string(count + 4)});
  std::printf("peak resident memory, medians of %d processes each (platform %s)\n", Runs,
              qgetenv("QT_QPA_PLATFORM").constData());
  std::printf("  idle window                  %8ld KiB\n", idle);
  std::printf("  after listing %6d names   %8ld KiB\n", count, listed);
  std::printf("  after cleaning them all      %8ld KiB\n", cleaned);
  std::printf("  listed / idle                %8.2f\n", double(listed) / double(idle));
  std::printf("  cleaned / idle               %8.2f  (target at most 1.45)\n", double(cleaned) / double(idle));
  return 0;
}
