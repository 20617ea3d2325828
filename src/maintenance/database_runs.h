#pragma once
// What a maintenance batch did to each database it was given, told from the messages the server sent while it ran:
// done, refused, not found (the server has no database of that name), or not run (the batch ended before it).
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
// finished database (3014 for a backup, the DBCC's 2528 for a log cleanup) and no such error. A refusal is the
// refused database's alone: it says nothing of the databases around it.
//
// A database that sent nothing is neither done nor refused: when the batch ran to its end the cursor never came to
// it, since the server has no database of that name (dropped or renamed since the listing); when the batch was cut
// short (a time-out, a lost connection) it is not run.
//
// A refused run that named no database is one of the names no run named. The runs come in the server's order by
// name, so between two named runs it is one of the names that sort between theirs: where there are as many such
// names as such runs, they are matched in order; elsewhere the run's database stays unnamed, and the names it may
// be are not called not found: as far as the messages tell, each of them is not run.
//
// Names are told apart as the server compares them: without case, and without trailing blanks.

#include "dataaccess/error.h"
#include "dataaccess/server_message.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace maintenance {

enum class Batch { LogCleanup, Backup };

enum class Outcome {
  Done,
  Refused,
  NotFound,  // the batch ran to its end and the server sent nothing of the database: it has none of that name
  NotRun,    // the batch ended (a time-out, a lost connection) before the database was done or refused
};

struct DatabaseResult {
  std::u16string name;  // as it was given; empty where the messages do not tell which database it was
  Outcome outcome = Outcome::NotRun;
  std::vector<dataaccess::ServerMessage> errors;  // a refusal's errors with a server number, in order
  std::u16string file;                            // the backup file, where a message of the database's names it
  // The messages that bound the database's work, counted from 0 in the order taken: the last one before it (none:
  // it began when the batch was sent) and its own last (none: it lasted to the batch's end).
  std::optional<size_t> after;
  std::optional<size_t> last;
};

// The results as the messages come: a database's result is given as soon as its run has ended and its name is
// known, that of a run without a name once the next named run (or the end of the batch) tells which it was.
class DatabaseRuns {
 public:
  // names: the databases the batch was given.
  DatabaseRuns(Batch batch, const std::vector<std::u16string>& names);

  // The next message; the results it settles, in the server's order.
  std::vector<DatabaseResult> take(const dataaccess::ServerMessage& message);
  // The end of the batch, failure being the execution's error (none when it returned): every result not given yet,
  // the names that no run stood for last. The data-access layer reads a batch to its end before it raises a refusal
  // of the server's; any other error (a time-out, a lost connection) cut the batch short.
  std::vector<DatabaseResult> finish(const dataaccess::Error* failure);

  // The number of databases named, told apart as the server compares names.
  size_t distinctNames() const { return order_.size(); }

 private:
  struct Run {
    std::u16string key;  // empty until a message names the database
    bool refused = false;
    bool finished = false;
    std::vector<dataaccess::ServerMessage> errors;
    std::u16string file;
    std::optional<size_t> after;
    size_t last = 0;
  };

  void close(std::vector<DatabaseResult>& settled);
  void namePending(const std::u16string* upper, std::vector<DatabaseResult>& settled);
  DatabaseResult resultOf(const Run& run) const;

  Batch batch_;
  std::vector<std::u16string> order_;            // the keys of the names in the order given, each once
  std::map<std::u16string, std::u16string> given_;  // a key → the name as it was first given
  std::set<std::u16string> named_;               // the keys that a run has stood for
  std::set<std::u16string> unsure_;              // the keys that an unnamed run may stand for
  std::optional<std::u16string> lastNamed_;      // the last run with a name, the lower bound of the unnamed after it
  std::vector<Run> pending_;                     // ended runs without a name, waiting for the next named one
  std::vector<std::u16string> refusalTexts_;     // every refusal's text as the data-access layer raises it
  Run run_;
  bool runStarted_ = false;
  size_t taken_ = 0;
  std::optional<size_t> lastEnd_;
};

// The databases of results that the server has none of, as they were given, in the order given.
std::vector<std::u16string> notFound(const std::vector<DatabaseResult>& results);

// The backup file a message names as the device it could not open or read ("Cannot open backup device
// 'D:\SQLBAK\a20240101013000_FULL.bak'. …"): the server names the file of a backup in no other message.
std::optional<std::u16string> backupFileNamed(std::u16string_view text);

}  // namespace maintenance
