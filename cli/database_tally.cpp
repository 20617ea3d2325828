#include "cli/database_tally.h"

#include "qt_edge/qt_text.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <utility>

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

QCollator serverOrder() {
  QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

}  // namespace

DatabaseRuns::DatabaseRuns(Batch batch, const QStringList& names, const QDateTime& sent)
    : batch_(batch), lastEnd_(sent) {
  for (const QString& name : names) {
    const QString key = name.toCaseFolded();
    if (folded_.contains(key)) continue;
    folded_.insert(key);
    order_.append(key);
    given_.insert(key, name);
  }
}

std::vector<DatabaseResult> DatabaseRuns::take(const dataaccess::ServerMessage& message, const QDateTime& at) {
  std::vector<DatabaseResult> settled;
  const auto named = namedDatabase(qtedge::toQString(message.text), folded_);
  if (named && !run_.name.isEmpty() && run_.name != *named) close(settled);
  if (!runStarted_) {
    run_.start = lastEnd_;
    runStarted_ = true;
  }
  if (named) run_.name = *named;
  if (message.error && message.number != 0) {
    run_.refused = true;
    run_.errors.push_back(message);
  }
  if (batch_ == Batch::Backup && run_.file.isEmpty()) run_.file = backupFileNamed(qtedge::toQString(message.text)).value_or(QString());
  const int finishedSign = batch_ == Batch::Backup ? BackupSucceededNumber : DbccCompleted;
  if (!message.error && message.number == finishedSign) run_.finished = true;
  run_.end = at;
  const bool backupEnd = message.number == BackupSucceededNumber || message.number == BackupTerminated;
  const bool cleanupEnd = message.number == LogFileNotFound || (!message.error && message.number == DbccCompleted);
  // Nothing after the sign is this database's: its result need not wait for the next message.
  if (batch_ == Batch::Backup ? backupEnd : cleanupEnd) close(settled);
  return settled;
}

std::vector<DatabaseResult> DatabaseRuns::finish(bool completed, const QDateTime& at) {
  std::vector<DatabaseResult> settled;
  close(settled);
  namePending(nullptr, settled);
  for (const QString& name : order_) {
    if (named_.contains(name)) continue;
    DatabaseResult missing;
    missing.name = given_.value(name);
    missing.outcome = completed ? Outcome::NotFound : Outcome::NotRun;
    missing.start = lastEnd_;
    missing.end = at;
    settled.push_back(missing);
  }
  return settled;
}

// Ends the current run: its result when it has a name (after those of the unnamed runs before it, which it now
// bounds), a wait for the next named run when it has none, nothing at all when none of its messages concerned a
// database of the batch.
void DatabaseRuns::close(std::vector<DatabaseResult>& settled) {
  const Run run = std::exchange(run_, Run());
  runStarted_ = false;
  if (run.name.isEmpty() && !run.refused && !run.finished) return;
  lastEnd_ = run.end;
  if (run.name.isEmpty()) {
    pending_.push_back(run);
    return;
  }
  namePending(&run.name, settled);
  named_.insert(run.name);
  lastNamed_ = run.name;
  settled.push_back(resultOf(run));
}

// Gives the block of unnamed runs the names no run named that sort between the named runs around it, where there
// are exactly as many; upper: the named run after them, none at the end of the batch.
void DatabaseRuns::namePending(const QString* upper, std::vector<DatabaseResult>& settled) {
  if (pending_.empty()) return;
  const QCollator collator = serverOrder();
  QStringList between;
  for (const QString& name : order_) {
    if (named_.contains(name)) continue;
    if ((!lastNamed_ || collator.compare(*lastNamed_, name) < 0) && (!upper || collator.compare(name, *upper) < 0))
      between.append(name);
  }
  std::sort(between.begin(), between.end(), [&](const QString& a, const QString& b) { return collator(a, b); });
  const bool matched = size_t(between.size()) == pending_.size();
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (matched) {
      pending_[i].name = between[qsizetype(i)];
      named_.insert(pending_[i].name);
    }
    settled.push_back(resultOf(pending_[i]));
  }
  pending_.clear();
}

DatabaseResult DatabaseRuns::resultOf(const Run& run) const {
  DatabaseResult result;
  result.name = given_.value(run.name);
  result.outcome = run.refused ? Outcome::Refused : run.finished ? Outcome::Done : Outcome::NotRun;
  result.errors = run.errors;
  result.file = run.file;
  result.start = run.start;
  result.end = run.end;
  return result;
}

DatabaseTally tallyOf(const std::vector<DatabaseResult>& results, qsizetype distinctNames) {
  DatabaseTally tally;
  for (const DatabaseResult& result : results) {
    if (result.outcome == Outcome::Refused) {
      ++tally.refused;
      const auto& first = result.errors.front();
      tally.refusals.push_back({result.name, first.number, qtedge::toQString(first.text)});
    } else if (result.outcome == Outcome::Done) {
      ++tally.done;
    }
  }
  tally.neither = std::max(0, int(distinctNames) - tally.done - tally.refused);
  return tally;
}

DatabaseTally tallyDatabases(Batch batch, const QStringList& names,
                             const std::vector<dataaccess::ServerMessage>& messages) {
  DatabaseRuns runs(batch, names, {});
  std::vector<DatabaseResult> results;
  for (const auto& message : messages) {
    for (auto& result : runs.take(message, {})) results.push_back(std::move(result));
  }
  for (auto& result : runs.finish(true, {})) results.push_back(std::move(result));
  return tallyOf(results, runs.distinctNames());
}

std::optional<QString> backupFileNamed(const QString& text) {
  static const QString opening = QStringLiteral("device '");
  const qsizetype at = text.indexOf(opening);
  if (at < 0) return std::nullopt;
  const qsizetype start = at + opening.size();
  // The batch's files end in ".bak"; a name may hold a quote itself (O'Neil20240101013000_FULL.bak).
  qsizetype end = text.indexOf(QStringLiteral(".bak'"), start, Qt::CaseInsensitive);
  end = end >= 0 ? end + 4 : text.indexOf(u'\'', start);
  if (end < 0) return std::nullopt;
  return text.mid(start, end - start);
}

}  // namespace cli
