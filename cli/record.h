#pragma once
// What a run tells of each database of each server, for the JSON report and the metrics file.

#include "cli/command_line.h"
#include "cli/database_tally.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace cli {

// One database of one server, or a server the run did not reach (or could not tell the databases of).
struct Record {
  QString server;  // the data link's Data Source
  Action action = Action::List;
  maintenance::TBackupKind kind = maintenance::bkFull;  // of a backup
  std::optional<QString> database;  // none where the messages do not tell which database it was
  bool wholeServer = false;         // of the server as a whole: not reached, or ended before its databases were known
  Outcome outcome = Outcome::Done;
  std::vector<dataaccess::ServerMessage> errors;  // a refusal's, with the server's numbers
  QString file;    // a backup's file, where the server's messages name it
  QString reason;  // why the server was not reached or refused the login, or why the batch ended before the database
  QDateTime start;
  QDateTime end;
};

// "done", "refused", "not-found", "not-run", "unreachable", "login-refused".
QString outcomeName(Outcome outcome);
// "list", "clean", "backup"; "full", "diff", "log" as --kind names them.
QString actionName(Action action);
QString kindName(maintenance::TBackupKind kind);

// The record as one line of JSON (without the line break): server, database, action, kind (a backup's), outcome,
// errors (a refusal's numbers and texts), file, reason, start and end (ISO 8601, UTC).
std::string reportLine(const Record& record);

}  // namespace cli
