#include "cli/output.h"

#include "app/command_line.h"

namespace cli {

std::mutex& outputLock() {
  static std::mutex lock;
  return lock;
}

namespace {

void write(FILE* stream, const QByteArray& bytes) {
  const std::lock_guard hold(outputLock());
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace

void print(FILE* stream, const QString& text) { write(stream, app::terminalBytes(text)); }

QString prefixedLines(const QString& prefix, const QString& text) {
  if (prefix.isEmpty()) return text;
  QString out;
  for (qsizetype start = 0; start < text.size();) {
    const qsizetype lineBreak = text.indexOf(u'\n', start);
    const qsizetype end = lineBreak < 0 ? text.size() : lineBreak + 1;
    out += prefix;
    out += QStringView(text).mid(start, end - start);
    start = end;
  }
  return out;
}

ServerOutput::ServerOutput(const QString& server, bool headed, Report report)
    : prefix_(headed ? QStringLiteral("[%1] ").arg(server) : QString()), report_(report) {}

void ServerOutput::message(const QString& line) const {
  print(report_ == Report::Json ? stderr : stdout, prefixedLines(prefix_, line + u'\n'));
}

void ServerOutput::error(const QString& line) const { print(stderr, prefixedLines(prefix_, line + u'\n')); }

void ServerOutput::names(const QStringList& names, QChar end) const {
  QString out;
  for (const QString& name : names) out += prefix_ + name + end;
  print(report_ == Report::Json ? stderr : stdout, out);
}

// The report's JSON is UTF-8 as the format requires, not the terminal's encoding.
void ServerOutput::record(const std::string& json) const { write(stdout, QByteArray::fromStdString(json + '\n')); }

}  // namespace cli
