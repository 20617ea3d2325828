#include "cli/run.h"

#include "cli/data_link_list.h"
#include "cli/failure.h"
#include "cli/metrics.h"
#include "cli/metrics_file.h"
#include "cli/output.h"
#include "cli/server_label.h"
#include "cli/server_run.h"
#include "cli/texts.h"
#include "dataaccess/error.h"
#include "dataaccess/query.h"
#include "qt_edge/qt_text.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace cli {
namespace {

// How bad an exit code is: a server not reached is worse than a database not done.
int severity(ExitCode code) {
  switch (code) {
    case AllDone: return 0;
    case Refused: return 1;
    case UsageError: return 2;
    case NoConnection: return 3;
  }
  return 3;
}

ExitCode worse(ExitCode a, ExitCode b) { return severity(a) >= severity(b) ? a : b; }

// The servers' work, at most jobs at once, each on a thread of its own (its own connection and data-access
// handles); results in the order of the servers.
std::vector<ServerResult> runServers(const Command& command, const QStringList& files, const QStringList& servers,
                                     const PasswordSource& passwords) {
  const bool several = files.size() > 1;
  std::vector<ServerOutput> outputs;
  for (const QString& server : servers) outputs.emplace_back(server, several, command.report);
  std::vector<ServerResult> results(size_t(files.size()));
  std::atomic<qsizetype> next = 0;
  const auto worker = [&] {
    for (qsizetype i; (i = next++) < files.size();) {
      const ServerJob job{command, files[i], servers[i], outputs[size_t(i)], passwords, several};
      try {
        results[size_t(i)] = runServer(job);
      } catch (const std::exception& e) {
        // Nothing of one server's may end the others' work.
        outputs[size_t(i)].error(texts::failureLine(QString::fromUtf8(e.what())));
        results[size_t(i)].exitCode = Refused;
      }
    }
  };
  std::vector<std::thread> threads;
  for (qsizetype n = std::min<qsizetype>(command.jobs, files.size()); n > 0; --n) threads.emplace_back(worker);
  for (std::thread& thread : threads) thread.join();
  return results;
}

texts::RunTally tallyOf(const std::vector<ServerResult>& results) {
  texts::RunTally tally;
  tally.servers = int(results.size());
  for (const ServerResult& result : results) {
    if (result.loginRefused) {
      ++tally.loginRefused;
    } else if (result.exitCode == NoConnection) {
      ++tally.notReached;
    }
    tally.done += result.tally.done;
    tally.refused += result.tally.refused;
    tally.notFound += int(result.tally.notFound.size());
    tally.neither += result.tally.neither;
    tally.listed += result.listed;
  }
  return tally;
}

ServerCounts serverCounts(const std::vector<ServerResult>& results) {
  ServerCounts counts;
  for (const ServerResult& result : results) {
    if (result.exitCode == AllDone) {
      ++counts.done;
    } else if (result.loginRefused) {
      ++counts.loginRefused;
    } else if (result.exitCode == NoConnection) {
      ++counts.unreachable;
    } else {
      ++counts.incomplete;
    }
  }
  return counts;
}

void writeMetrics(const QString& path, const std::vector<ServerResult>& results, double seconds) {
  MetricsRun metrics;
  for (const ServerResult& result : results)
    metrics.records.insert(metrics.records.end(), result.records.begin(), result.records.end());
  metrics.durationSeconds = seconds;
  metrics.servers = serverCounts(results);
  replaceMetricsFile(path, metricsText(metrics, readMetricsFile(path)));
}

// What must hold before anything is sent: the list of servers, and a folder and a path for the metrics (a path that
// cannot be written would be found only when the work is done).
DataLinkList checkedList(const Command& command) {
  DataLinkList list = dataLinksOf(command);
  if (!command.metricsFile.isEmpty()) {
    if (!QFileInfo(QFileInfo(command.metricsFile).absolutePath()).isDir())
      throw Failure(texts::metricsFolderMissing(command.metricsFile), UsageError);
    checkMetricsPath(command.metricsFile);
  }
  return list;
}

}  // namespace

int run(const Command& command) {
  QElapsedTimer clock;
  clock.start();
  DataLinkList list;
  try {
    list = checkedList(command);
    // Made once, before the threads: every connection of the process hangs off it.
    dataaccess::initializeEnvironment();
  } catch (const Failure& failure) {
    print(stderr, texts::failureLine(qtedge::toQString(failure.message())) + u'\n');
    return failure.exitCode();
  } catch (const dataaccess::Error& error) {
    print(stderr, texts::failureLine(qtedge::toQString(error.message())) + u'\n');
    return NoConnection;
  }
  for (const QString& notice : list.notices) print(stderr, texts::failureLine(notice) + u'\n');

  QStringList dataSources;
  for (const QString& file : list.files) dataSources << dataSourceOf(file);
  const std::vector<ServerResult> results =
      runServers(command, list.files, serverNames(dataSources, list.files), processPasswordSource());

  ExitCode code = AllDone;
  for (const ServerResult& result : results) code = worse(code, result.exitCode);
  if (results.size() > 1) {
    const bool listing = command.action == Action::List;
    print(listing || command.report == Report::Json ? stderr : stdout,
          texts::runClosingLine(tallyOf(results), listing) + u'\n');
  }
  if (!command.metricsFile.isEmpty()) {
    try {
      writeMetrics(command.metricsFile, results, double(clock.elapsed()) / 1000);
    } catch (const Failure& failure) {
      // Not a good run: the metrics file still tells of the run before, and the schedule must hear of it.
      print(stderr, texts::failureLine(qtedge::toQString(failure.message())) + u'\n');
      code = worse(code, Refused);
    }
  }
  return code;
}

}  // namespace cli
