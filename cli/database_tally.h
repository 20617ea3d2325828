#pragma once
// What a maintenance batch did to each database, as the window's own tally tells it (maintenance/database_runs.h),
// with the times of each database's work, and how many were done, refused and not found.

#include "dataaccess/error.h"
#include "dataaccess/server_message.h"
#include "maintenance/database_runs.h"

#include <QDateTime>
#include <QStringList>

#include <optional>
#include <vector>

namespace cli {

using maintenance::Batch;

enum class Outcome {
  Done,
  Refused,
  NotFound,  // the batch ran to its end and the server sent nothing of the database: it has none of that name
  NotRun,    // the batch ended (a time-out, a lost connection) before the database was done or refused
  Unreachable,  // of a server: no connection could be made
  LoginRefused,  // of a server: it was reached and refused the login
  NoBackup,      // of a verify: the server's backup history holds no full backup of the database
  ChainBroken,   // of a verify: a log backup is missing from the history's chain
};

struct DatabaseResult {
  QString name;  // as it was given; empty where the messages do not tell which database it was
  Outcome outcome = Outcome::NotRun;
  std::vector<dataaccess::ServerMessage> errors;  // a refusal's errors with a server number, in order
  QString file;     // the backup file, where a message of the database's names it
  QDateTime start;  // when the database before it ended, or the batch was sent
  QDateTime end;    // when its last message came, or the batch ended
};

// The results as the messages come: a database's result is given as soon as its run has ended and its name is
// known, that of a run without a name once the next named run (or the end of the batch) tells which it was.
class DatabaseRuns {
 public:
  // names: the databases the batch was given; sent: when the batch went to the server.
  DatabaseRuns(Batch batch, const QStringList& names, const QDateTime& sent);

  // The next message, arrived at the time given; the results it settles, in the server's order.
  std::vector<DatabaseResult> take(const dataaccess::ServerMessage& message, const QDateTime& at);
  // The end of the batch, failed being the execution's error (none when it returned): every result not given yet,
  // the names that no run stood for last.
  std::vector<DatabaseResult> finish(const std::optional<dataaccess::Error>& failed, const QDateTime& at);

  // The number of databases named, told apart as the server compares names.
  qsizetype distinctNames() const { return qsizetype(runs_.distinctNames()); }

 private:
  std::vector<DatabaseResult> timed(const std::vector<maintenance::DatabaseResult>& results,
                                    const QDateTime& end) const;

  maintenance::DatabaseRuns runs_;
  QDateTime sent_;
  std::vector<QDateTime> arrivals_;  // of every message taken, in order
};

struct RefusedDatabase {
  QString name;  // as it was given; empty where the messages do not tell which database it was
  int number = 0;  // its first error
  QString text;
  bool operator==(const RefusedDatabase&) const = default;
};

struct DatabaseTally {
  int done = 0;
  int refused = 0;
  int neither = 0;  // not run: of the names given, told apart as the server compares names
  std::vector<RefusedDatabase> refusals;  // one for each refused database, in the server's order
  QStringList notFound;                   // the names given that the server has no database of, in the order given
  bool operator==(const DatabaseTally&) const = default;
};

// The counts of a batch's results; distinctNames as DatabaseRuns counts them.
DatabaseTally tallyOf(const std::vector<DatabaseResult>& results, qsizetype distinctNames);

// names: the databases the batch was given; messages: all it sent, in order; failed: the execution's error.
DatabaseTally tallyDatabases(Batch batch, const QStringList& names,
                             const std::vector<dataaccess::ServerMessage>& messages,
                             const std::optional<dataaccess::Error>& failed = std::nullopt);

}  // namespace cli
