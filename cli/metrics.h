#pragma once
// The run in the textfile format of node_exporter's textfile collector (Prometheus' text format: "# HELP" and
// "# TYPE" before each metric's samples, one block per metric, label values escaped), for an alert on the age of
// each database's last success.

#include "cli/record.h"

#include <QString>

#include <utility>
#include <vector>

namespace cli {

// The servers of a run by how they ended: every database done, some refused or not done, not reached, reached
// and the login refused (a password changed, a login disabled, a database it may not open): not a server down.
struct ServerCounts {
  int done = 0;
  int incomplete = 0;
  int unreachable = 0;
  int loginRefused = 0;
};

struct MetricsRun {
  std::vector<Record> records;
  double durationSeconds = 0;
  ServerCounts servers;
};

struct Sample {
  QString name;
  std::vector<std::pair<QString, QString>> labels;  // as written, values unescaped
  QString value;
  bool operator==(const Sample&) const = default;
};

// A label value as the format writes it: backslash, double quote and line feed escaped.
QString escapeLabelValue(const QString& value);

// The samples of a text in the format, in order; comments, and lines that are no sample, are left out.
std::vector<Sample> readSamples(const QString& text);

// The metrics of the run: each database's last run, its last success and its outcome, the run's duration and the
// servers by outcome. earlier: the file's text before the run (empty when there was none), whose last successes are
// kept for every database that was not done this time, so that their age still tells when it last was.
QString metricsText(const MetricsRun& run, const QString& earlier);

}  // namespace cli
