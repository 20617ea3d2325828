#pragma once
// What a maintenance batch did to each database, told from what the server sent, and how many were done and how
// many the server refused.
//
// The batch walks the databases with a cursor in the server's order and sends nothing of its own between them,
// so the messages are split into one run per database by what they say:
// - a message that names one of the batch's databases ("… database 'Sales' …", "… database \"Sales\" …",
//   "Changed database context to 'Sales'.") belongs to that database, and one naming another database than the
//   run before it begins a new run;
// - a database's work ends with a sign: a backup's "… successfully processed …" (3014) or "… is terminating
//   abnormally." (3013), the cleanup's "DBCC execution completed. …" (2528), after which it sends nothing on
//   success, or its own refusal of a database without a log file (50000); so the message after such a sign begins
//   a new run, named or not (a refusal such as 4208 or 5004 names no database);
// - every other message belongs to the run before it.
// A run is refused when it holds an error with a server number, and done when it holds the batch's sign of a
// finished database (3014 for a backup, the DBCC's 2528 for a log cleanup) and no such error. A database that sent
// nothing is neither: the server has no database of that name (the batch passes over it), or the batch was
// cancelled before it.
//
// A refused run that named no database is one of the names no run named. The runs come in the server's order by
// name, so between two named runs it is one of the names that sort between theirs: where there are as many such
// names as such runs, they are matched in order (the server's collation, approximated by the language-neutral
// Unicode one without case); elsewhere the run's database stays unnamed.

#include "dataaccess/server_message.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>
#include <vector>

namespace cli {

enum class Batch { LogCleanup, Backup };

enum class Outcome {
  Done,
  Refused,
  NotFound,  // the batch ran to its end and the server sent nothing of the database: it has none of that name
  NotRun,    // the batch ended (a time-out, a lost connection) before the database was done or refused
  Unreachable,  // of a server: no connection could be made
  NoBackup,     // of a verify: the server's backup history holds no full backup of the database
  ChainBroken,  // of a verify: a log backup is missing from the history's chain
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
  // The end of the batch (completed: it ran to its end rather than being cut short): every result not given yet,
  // the names that no run stood for last.
  std::vector<DatabaseResult> finish(bool completed, const QDateTime& at);

  // The number of databases named, told apart as the server compares names.
  qsizetype distinctNames() const { return folded_.size(); }

 private:
  struct Run {
    QString name;  // case-folded; empty until a message names the database
    bool refused = false;
    bool finished = false;
    bool ended = false;  // the batch's sign of a database's end came: the next message is another database's
    std::vector<dataaccess::ServerMessage> errors;
    QString file;
    QDateTime start;
    QDateTime end;
  };

  void close(std::vector<DatabaseResult>& settled);
  void namePending(const QString* upper, std::vector<DatabaseResult>& settled);
  DatabaseResult resultOf(const Run& run) const;

  Batch batch_;
  QStringList order_;                // the folded names in the order given, each once
  QSet<QString> folded_;
  QHash<QString, QString> given_;    // the folded name → the name as the user gave it
  QSet<QString> named_;              // the folded names that a run has stood for
  std::optional<QString> lastNamed_;  // the last run with a name, the lower bound of the unnamed after it
  std::vector<Run> pending_;         // ended runs without a name, waiting for the next named one
  Run run_;
  bool runStarted_ = false;
  QDateTime lastEnd_;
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
  int neither = 0;  // of the names given, told apart as the server compares names
  std::vector<RefusedDatabase> refusals;  // one for each refused database, in the server's order
  bool operator==(const DatabaseTally&) const = default;
};

// The counts of a batch's results; distinctNames as DatabaseRuns counts them.
DatabaseTally tallyOf(const std::vector<DatabaseResult>& results, qsizetype distinctNames);

// names: the databases the batch was given; messages: all it sent, in order.
DatabaseTally tallyDatabases(Batch batch, const QStringList& names,
                             const std::vector<dataaccess::ServerMessage>& messages);

// The backup file a message names as the device it could not open or read ("Cannot open backup device
// 'D:\SQLBAK\a20240101013000_FULL.bak'. …"): the server names the file of a backup in no other message.
std::optional<QString> backupFileNamed(const QString& text);

}  // namespace cli
