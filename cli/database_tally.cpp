#include "cli/database_tally.h"

#include <QSet>

#include <algorithm>

#include <optional>

namespace cli {
namespace {

constexpr int DbccCompleted = 2528;
constexpr int BackupSucceededNumber = 3014;
constexpr int BackupTerminated = 3013;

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
  QString name;       // case-folded; empty until a message names the database
  bool refused = false;
  bool finished = false;
};

}  // namespace

DatabaseTally tallyDatabases(Batch batch, const QStringList& names,
                             const std::vector<dataaccess::ServerMessage>& messages) {
  QSet<QString> folded;
  for (const QString& name : names) folded.insert(name.toCaseFolded());
  const int finishedSign = batch == Batch::Backup ? BackupSucceededNumber : DbccCompleted;

  DatabaseTally tally;
  Run run;
  const auto count = [&] {
    if (run.refused) {
      ++tally.refused;
    } else if (run.finished) {
      ++tally.done;
    }
    run = Run();
  };
  for (const auto& message : messages) {
    const auto named = namedDatabase(message.text, folded);
    if (named && !run.name.isEmpty() && run.name != *named) count();
    if (named) run.name = *named;
    if (message.error && message.number != 0) run.refused = true;
    if (!message.error && message.number == finishedSign) run.finished = true;
    if (batch == Batch::Backup && (message.number == BackupSucceededNumber || message.number == BackupTerminated)) count();
  }
  count();
  tally.neither = std::max(0, int(folded.size()) - tally.done - tally.refused);
  return tally;
}

}  // namespace cli
