#pragma once
// The program's output: texts in the terminal's encoding (app::terminalBytes) on standard output or standard
// error, and the lines of the JSON report in UTF-8 whatever the terminal's; each written whole and flushed at once,
// so that a journal reading both streams sees them in the order they were written and a text written by one thread
// never comes in the middle of another's.

#include "cli/command_line.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <mutex>
#include <string>

namespace cli {

void print(FILE* stream, const QString& text);

// Held while nothing else may be written, as while a password is asked on the terminal.
std::mutex& outputLock();

// Every line of text headed by prefix ("[host,1433] "); a line is what ends with a line break, or the rest.
QString prefixedLines(const QString& prefix, const QString& text);

// What the work on one server writes. With several servers, each line is headed by the server's name.
class ServerOutput {
 public:
  ServerOutput(const QString& server, bool headed, Report report);

  // The server's informational messages and the closing lines: standard output, or standard error when standard
  // output carries the JSON report.
  void message(const QString& line) const;
  // Refusals and failures: standard error.
  void error(const QString& line) const;
  // The listing, each name ended by end.
  void names(const QStringList& names, QChar end) const;
  // One line of the JSON report on standard output.
  void record(const std::string& json) const;

 private:
  QString prefix_;
  Report report_;
};

}  // namespace cli
