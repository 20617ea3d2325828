#include "cli/database_tally.h"

#include "qt_edge/qt_text.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <optional>

namespace cli {
namespace {

constexpr int DbccCompleted = 2528;
constexpr int BackupSucceededNumber = 3014;
constexpr int BackupTerminated = 3013;
constexpr int LogFileNotFound = 50000;  // the cleanup batch's own RAISERROR, its one

// The longest of names (case-folded, as the server compares them) that text names as a database. A name may
// hold quotes itself, so every closing quote after an opening one is tried.
std::optional<QString> namedDatabase(const QString& text, const QSet<QString>& names) {
  static const QString openings[] = {QStringLiteral("database '"), QStringLiteral("database \""),
                                     QStringLiteral("database context to '")};
  const QString folded = text.toCaseFolded();
  std::optional<QString> best;
  for (const QString& opening : openings) {
    const QChar quote = opening.back();
    for (qsizetype at = folded.indexOf(opening); at >= 0; at = folded.indexOf(opening, at + 1)) {
      const qsizetype start = at + opening.size();
      for (qsizetype end = folded.indexOf(quote, start); end >= 0; end = folded.indexOf(quote, end + 1)) {
        const QString candidate = folded.mid(start, end - start);
        if (names.contains(candidate) && (!best || candidate.size() > best->size())) best = candidate;
      }
    }
  }
  return best;
}

struct Run {
  QString name;  // case-folded; empty until a message names the database
  bool refused = false;
  bool finished = false;
  bool ended = false;  // the batch's sign of a database's end came: the next message is another database's
  std::optional<dataaccess::ServerMessage> firstError;
};

std::vector<Run> splitIntoRuns(Batch batch, const QSet<QString>& names,
                               const std::vector<dataaccess::ServerMessage>& messages) {
  const int finishedSign = batch == Batch::Backup ? BackupSucceededNumber : DbccCompleted;
  std::vector<Run> runs;
  Run run;
  const auto close = [&] {
    if (!run.name.isEmpty() || run.refused || run.finished) runs.push_back(run);
    run = Run();
  };
  for (const auto& message : messages) {
    const auto named = namedDatabase(qtedge::toQString(message.text), names);
    if (run.ended || (named && !run.name.isEmpty() && run.name != *named)) close();
    if (named) run.name = *named;
    if (message.error && message.number != 0) {
      run.refused = true;
      if (!run.firstError) run.firstError = message;
    }
    if (!message.error && message.number == finishedSign) run.finished = true;
    const bool backupEnd = message.number == BackupSucceededNumber || message.number == BackupTerminated;
    const bool cleanupEnd = message.number == LogFileNotFound || (!message.error && message.number == DbccCompleted);
    if (batch == Batch::Backup ? backupEnd : cleanupEnd) run.ended = true;
  }
  close();
  return runs;
}

// Gives each block of unnamed runs the names no run named that sort between the named runs around it, where
// there are exactly as many.
void nameUnnamedRuns(std::vector<Run>& runs, const QSet<QString>& names) {
  QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  QSet<QString> named;
  for (const auto& run : runs) named.insert(run.name);
  QStringList unnamed;
  for (const QString& name : names)
    if (!named.contains(name)) unnamed.append(name);
  std::sort(unnamed.begin(), unnamed.end(), [&](const QString& a, const QString& b) { return collator(a, b); });
  for (size_t from = 0; from < runs.size(); from++) {
    if (!runs[from].name.isEmpty()) continue;
    size_t to = from;
    while (to < runs.size() && runs[to].name.isEmpty()) to++;
    const QString* lower = from > 0 ? &runs[from - 1].name : nullptr;
    const QString* upper = to < runs.size() ? &runs[to].name : nullptr;
    QStringList between;
    for (const QString& name : unnamed)
      if ((!lower || collator.compare(*lower, name) < 0) && (!upper || collator.compare(name, *upper) < 0))
        between.append(name);
    if (size_t(between.size()) == to - from)
      for (size_t i = from; i < to; i++) runs[i].name = between[qsizetype(i - from)];
    from = to;
  }
}

}  // namespace

DatabaseTally tallyDatabases(Batch batch, const QStringList& names,
                             const std::vector<dataaccess::ServerMessage>& messages) {
  QSet<QString> folded;
  QHash<QString, QString> given;  // the folded name → the name as the user gave it
  for (const QString& name : names) {
    const QString key = name.toCaseFolded();
    folded.insert(key);
    if (!given.contains(key)) given.insert(key, name);
  }
  std::vector<Run> runs = splitIntoRuns(batch, folded, messages);
  nameUnnamedRuns(runs, folded);

  DatabaseTally tally;
  for (const auto& run : runs) {
    if (run.refused) {
      ++tally.refused;
      tally.refusals.push_back(
          {given.value(run.name), run.firstError->number, qtedge::toQString(run.firstError->text)});
    } else if (run.finished) {
      ++tally.done;
    }
  }
  tally.neither = std::max(0, int(folded.size()) - tally.done - tally.refused);
  return tally;
}

}  // namespace cli
