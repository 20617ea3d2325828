#pragma once
// How many databases a maintenance batch did and how many the server refused, and with what, told from what the
// server sent.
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

#include <QStringList>

#include <vector>

namespace cli {

enum class Batch { LogCleanup, Backup };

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

// names: the databases the batch was given; messages: all it sent, in order.
DatabaseTally tallyDatabases(Batch batch, const QStringList& names,
                             const std::vector<dataaccess::ServerMessage>& messages);

}  // namespace cli
