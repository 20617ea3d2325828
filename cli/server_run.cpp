#include "cli/server_run.h"

#include "cli/texts.h"
#include "cli/verify_run.h"
#include "connection/data_link.h"
#include "connection/database_list.h"
#include "dataaccess/error.h"
#include "dataaccess/error_text.h"
#include "dataaccess/query.h"
#include "maintenance/backup.h"
#include "maintenance/log_cleanup.h"
#include "qt_edge/qt_text.h"

#include <QFileInfo>

#include <algorithm>

namespace cli {
namespace {

class Names : public connection::DatabaseNames {
 public:
  void clear() override { names.clear(); }
  void append(const std::u16string& name) override { names << qtedge::toQString(name); }
  QStringList names;
};

QStringList listDatabases(dataaccess::Query& query, const QString& dataLinkFile) {
  Names names;
  connection::listDatabases(query, names, qtedge::toU16String(dataLinkFile));
  query.close();
  return names.names;
}

bool isSystemDatabase(const QString& name) {
  return name == u"master" || name == u"model" || name == u"msdb" || name == u"tempdb";
}

QDateTime now() { return QDateTime::currentDateTimeUtc(); }

// One server's work, its records reported as they are made.
class Work {
 public:
  Work(const ServerJob& job, ServerResult& result) : job_(job), result_(result) {}

  void report(Record record) {
    record.server = job_.server;
    record.action = job_.command.action;
    record.kind = job_.command.kind;
    if (job_.command.report == Report::Json) job_.output.record(reportLine(record));
    result_.records.push_back(std::move(record));
  }

  void report(const DatabaseResult& result, const QString& reason) {
    Record record;
    if (!result.name.isEmpty()) record.database = result.name;
    record.outcome = result.outcome;
    record.errors = result.errors;
    record.file = result.file;
    if (result.outcome == Outcome::NotRun) record.reason = reason;
    record.start = result.start;
    record.end = result.end;
    report(std::move(record));
  }

  // The server's messages as they come: informational ones as output, refusals with their number on standard
  // error. The driver's own records (no number: a time-out, a cancel) are left to the call's error.
  void show(const dataaccess::ServerMessage& message) const {
    if (!message.error) {
      job_.output.message(qtedge::toQString(message.text));
    } else if (message.number != 0) {
      job_.output.error(texts::refusal(message.number, qtedge::toQString(message.text)));
    }
  }

  ExitCode list(dataaccess::Query& query) {
    const QDateTime start = now();
    const QStringList names = listDatabases(query, job_.dataLinkFile);
    const QDateTime end = now();
    job_.output.names(names, job_.command.nulSeparated ? QChar(u'\0') : QChar(u'\n'));
    for (const QString& name : names) {
      Record record;
      record.database = name;
      record.start = start;
      record.end = end;
      report(std::move(record));
    }
    result_.listed = int(names.size());
    // Standard output holds the names alone.
    if (job_.severalServers) job_.output.error(texts::listedLine(result_.listed));
    return AllDone;
  }

  ExitCode maintain(dataaccess::Query& query) {
    const Command& command = job_.command;
    QStringList names = command.names;
    if (command.userDatabases) {
      names = listDatabases(query, job_.dataLinkFile);
      names.removeIf(isSystemDatabase);
    } else {
      query.setConnectionString(connection::DataLinkConnectionString(qtedge::toU16String(job_.dataLinkFile)));
    }
    // An empty list would be the server's syntax error, as from the window with nothing checked.
    if (names.isEmpty()) {
      job_.output.message(texts::closingLine({}));
      return AllDone;
    }
    std::vector<maintenance::CheckListItem> items;
    for (const QString& name : names) items.push_back({qtedge::toU16String(name), true});
    if (command.action == Action::Verify) {
      const VerifyJob verify{command, job_.output, [this](Record record) { report(std::move(record)); },
                             [this](const dataaccess::ServerMessage& message) { show(message); }};
      return verifyDatabases(query, names, std::move(items), verify, result_.tally);
    }

    const Batch batch = command.action == Action::Clean ? Batch::LogCleanup : Batch::Backup;
    DatabaseRuns runs(batch, names, now());
    std::vector<DatabaseResult> results;
    const auto settle = [&](const std::vector<DatabaseResult>& settled, const QString& reason) {
      for (const DatabaseResult& result : settled) {
        report(result, reason);
        results.push_back(result);
      }
    };
    std::vector<dataaccess::ServerMessage> messages;
    query.setMessageObserver([&](const dataaccess::ServerMessage& message) {
      messages.push_back(message);
      show(message);
      settle(runs.take(message, now()), {});
    });
    std::optional<dataaccess::Error> failed;
    try {
      if (command.action == Action::Clean) {
        maintenance::runLogCleanup(query, std::move(items));
      } else {
        maintenance::runBackup(query, std::move(items), qtedge::toU16String(command.folder), command.kind);
      }
    } catch (const dataaccess::Error& e) {
      if (!query.hasConnected()) throw;
      failed = e;
    }
    query.setMessageObserver({});
    settle(runs.finish(failed, now()), failed ? qtedge::toQString(failed->message()) : QString());
    const DatabaseTally tally = tallyOf(results, runs.distinctNames());
    result_.tally = tally;

    // The refusals are on standard error already; an error of another kind (a time-out, a lost connection) is not.
    if (failed && std::none_of(messages.begin(), messages.end(), [&](const dataaccess::ServerMessage& m) {
          return m.error && m.number != 0 && dataaccess::cleanErrorText(m.text) == failed->message();
        })) {
      job_.output.error(texts::failureLine(qtedge::toQString(failed->message())));
    }
    for (const RefusedDatabase& refused : tally.refusals) job_.output.error(texts::refusedDatabase(refused));
    // The batch passes silently over a name the server has no database of: a schedule must not take that for done.
    for (const QString& name : tally.notFound) job_.output.error(texts::notFoundDatabase(name));
    if (tally.neither > 0) job_.output.error(texts::failureLine(texts::neitherDoneNorRefused(tally.neither)));
    job_.output.message(texts::closingLine(tally));
    return failed || tally.neither > 0 || !tally.notFound.isEmpty() ? Refused : AllDone;
  }

  // A run that could not go on: not reached (no connection), the login refused, or ended before the databases
  // were known. Of a refused login the message is its cause; the server's other messages follow with their
  // numbers.
  void fail(const Failure& failure, const QDateTime& start) {
    job_.output.error(texts::failureLine(qtedge::toQString(failure.message())));
    const auto& refusal = failure.loginRefusal();
    for (size_t i = 1; i < refusal.size(); ++i)
      job_.output.error(texts::refusal(refusal[i].number, qtedge::toQString(refusal[i].text)));
    Record record;
    record.wholeServer = true;
    if (!refusal.empty()) {
      record.outcome = Outcome::LoginRefused;
      record.errors = refusal;
    } else {
      record.outcome = failure.exitCode() == NoConnection ? Outcome::Unreachable : Outcome::NotRun;
    }
    record.reason = qtedge::toQString(failure.message());
    record.start = start;
    record.end = now();
    report(std::move(record));
    if (job_.severalServers && failure.exitCode() == NoConnection)
      job_.output.error(refusal.empty() ? texts::notReached() : texts::loginRefused());
  }

 private:
  const ServerJob& job_;
  ServerResult& result_;
};

}  // namespace

ServerResult runServer(const ServerJob& job) {
  ServerResult result;
  Work work(job, result);
  const QDateTime start = now();
  try {
    if (!QFileInfo(job.dataLinkFile).isFile())
      throw Failure(texts::noDataLinkFile(job.dataLinkFile), NoConnection);
    dataaccess::Query query(commandLinePasswordPrompt(job.dataLinkFile, job.passwords));
    query.setCommandTimeout(job.command.timeoutSeconds);
    try {
      result.exitCode = job.command.action == Action::List ? work.list(query) : work.maintain(query);
    } catch (const dataaccess::Error& e) {
      if (query.hasConnected()) throw Failure(qtedge::toQString(e.message()), Refused);
      throw Failure(qtedge::toQString(e.message()), NoConnection, e.loginRefusal());
    } catch (const dataaccess::SilentAbort&) {
      throw Failure(texts::noPasswordGiven(), NoConnection);
    }
  } catch (const Failure& failure) {
    work.fail(failure, start);
    result.exitCode = failure.exitCode();
    result.loginRefused = !failure.loginRefusal().empty();
  }
  return result;
}

}  // namespace cli
