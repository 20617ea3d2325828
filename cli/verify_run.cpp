#include "cli/verify_run.h"

#include "cli/texts.h"
#include "cli/verify_runs.h"
#include "dataaccess/error.h"
#include "dataaccess/error_text.h"
#include "dataaccess/query.h"
#include "maintenance/verify.h"
#include "qt_edge/qt_text.h"

#include <algorithm>
#include <optional>

namespace cli {
namespace {

QDateTime currentTime() { return QDateTime::currentDateTimeUtc(); }

Record recordOf(const VerifyResult& result, const QString& failure) {
  Record record;
  if (!result.result.name.isEmpty()) record.database = result.result.name;
  record.outcome = result.result.outcome;
  record.errors = result.result.errors;
  record.reason = result.result.outcome == Outcome::NotRun ? failure : result.reason;
  record.verified = result.verified;
  record.start = result.result.start;
  record.end = result.result.end;
  return record;
}

}  // namespace

ExitCode verifyDatabases(dataaccess::Query& query, const QStringList& names,
                         std::vector<maintenance::CheckListItem> items, const VerifyJob& job, DatabaseTally& tally) {
  VerifyRuns runs(names, currentTime());
  tally = {};
  const auto settle = [&](const std::vector<VerifyResult>& settled, const QString& failure) {
    for (const VerifyResult& result : settled) {
      const Outcome outcome = result.result.outcome;
      if (outcome == Outcome::Done) {
        ++tally.done;
      } else if (outcome == Outcome::Refused || outcome == Outcome::NoBackup || outcome == Outcome::ChainBroken) {
        ++tally.refused;
        const bool byServer = !result.result.errors.empty();
        tally.refusals.push_back({result.result.name, byServer ? result.result.errors.front().number : 0,
                                  byServer ? qtedge::toQString(result.result.errors.front().text) : result.reason});
      }
      job.report(recordOf(result, failure));
    }
  };
  std::vector<dataaccess::ServerMessage> messages;
  query.setMessageObserver([&](const dataaccess::ServerMessage& message) {
    messages.push_back(message);
    job.show(message);
    settle(runs.take(message, currentTime()), {});
  });
  std::optional<dataaccess::Error> failed;
  try {
    const std::optional<std::u16string> folder =
        job.command.restoreTestFolder ? std::optional(qtedge::toU16String(*job.command.restoreTestFolder))
                                      : std::nullopt;
    maintenance::verifyBackups(query, std::move(items), folder ? std::optional<std::u16string_view>(*folder)
                                                               : std::nullopt);
  } catch (const dataaccess::Error& e) {
    if (!query.hasConnected()) throw;
    failed = e;
  }
  query.setMessageObserver({});
  // A refusal the server sent for a database is that database's; the batch as a whole failed only when it did not
  // reach its end (a time-out, a lost connection).
  const QString failure = failed && !runs.ended() ? qtedge::toQString(failed->message()) : QString();
  settle(runs.finish(currentTime()), failure);
  tally.neither = std::max(0, int(runs.distinctNames()) - tally.done - tally.refused);

  if (!failure.isEmpty() && std::none_of(messages.begin(), messages.end(), [&](const dataaccess::ServerMessage& m) {
        return m.error && m.number != 0 && dataaccess::cleanErrorText(m.text) == failed->message();
      }))
    job.output.error(texts::failureLine(failure));
  for (const RefusedDatabase& refused : tally.refusals)
    job.output.error(refused.number != 0 ? texts::refusedDatabase(refused)
                                         : texts::failureLine(refused.name + QStringLiteral(": ") + refused.text));
  if (tally.neither > 0) job.output.error(texts::failureLine(texts::neitherDoneNorRefused(tally.neither)));
  job.output.message(texts::closingLine(tally));
  return tally.refused > 0 || tally.neither > 0 || failed ? Refused : AllDone;
}

}  // namespace cli
