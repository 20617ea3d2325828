#include "cli/database_tally.h"

#include "qt_edge/qt_text.h"

#include <algorithm>
#include <utility>

namespace cli {
namespace {

std::vector<std::u16string> u16Names(const QStringList& names) {
  std::vector<std::u16string> out;
  out.reserve(size_t(names.size()));
  for (const QString& name : names) out.push_back(qtedge::toU16String(name));
  return out;
}

Outcome outcomeOf(maintenance::Outcome outcome) {
  switch (outcome) {
    case maintenance::Outcome::Done: return Outcome::Done;
    case maintenance::Outcome::Refused: return Outcome::Refused;
    case maintenance::Outcome::NotFound: return Outcome::NotFound;
    case maintenance::Outcome::NotRun: break;
  }
  return Outcome::NotRun;
}

}  // namespace

DatabaseRuns::DatabaseRuns(Batch batch, const QStringList& names, const QDateTime& sent)
    : runs_(batch, u16Names(names)), sent_(sent) {}

std::vector<DatabaseResult> DatabaseRuns::take(const dataaccess::ServerMessage& message, const QDateTime& at) {
  arrivals_.push_back(at);
  return timed(runs_.take(message), at);
}

std::vector<DatabaseResult> DatabaseRuns::finish(const std::optional<dataaccess::Error>& failed, const QDateTime& at) {
  return timed(runs_.finish(failed ? &*failed : nullptr), at);
}

// end: when the batch ended, or the message that settled the results came.
std::vector<DatabaseResult> DatabaseRuns::timed(const std::vector<maintenance::DatabaseResult>& results,
                                                const QDateTime& end) const {
  std::vector<DatabaseResult> out;
  for (const maintenance::DatabaseResult& result : results) {
    DatabaseResult r;
    r.name = qtedge::toQString(result.name);
    r.outcome = outcomeOf(result.outcome);
    r.errors = result.errors;
    r.file = qtedge::toQString(result.file);
    r.start = result.after ? arrivals_[*result.after] : sent_;
    r.end = result.last ? arrivals_[*result.last] : end;
    out.push_back(std::move(r));
  }
  return out;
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
    } else if (result.outcome == Outcome::NotFound) {
      tally.notFound.append(result.name);
    }
  }
  tally.neither = std::max(0, int(distinctNames) - tally.done - tally.refused - int(tally.notFound.size()));
  return tally;
}

DatabaseTally tallyDatabases(Batch batch, const QStringList& names,
                             const std::vector<dataaccess::ServerMessage>& messages,
                             const std::optional<dataaccess::Error>& failed) {
  DatabaseRuns runs(batch, names, {});
  std::vector<DatabaseResult> results;
  for (const auto& message : messages) {
    for (auto& result : runs.take(message, {})) results.push_back(std::move(result));
  }
  for (auto& result : runs.finish(failed, {})) results.push_back(std::move(result));
  return tallyOf(results, runs.distinctNames());
}

}  // namespace cli
