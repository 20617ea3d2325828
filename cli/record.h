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
// One backup of a verified chain, as the server's history gave it.
struct VerifiedFile {
  maintenance::TBackupKind kind = maintenance::bkFull;
  QString file;
  int position = 1;  // the set's place in the file
  QDateTime finish;  // when the backup ended, in UTC, measured against the server's clock
};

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
  std::vector<VerifiedFile> verified;  // of a verify: the chain's backups, in the order of the chain
  QDateTime start;
  QDateTime end;
};

// "done", "refused", "not-found", "not-run", "unreachable", "login-refused", "no-backup", "chain-broken".
QString outcomeName(Outcome outcome);
// "list", "clean", "backup", "verify"; "full", "diff", "log" as --kind names them.
QString actionName(Action action);
QString kindName(maintenance::TBackupKind kind);

// The record as one line of JSON (without the line break): server, database, action, kind (a backup's), outcome,
// errors (a refusal's numbers and texts), file, reason, start and end (ISO 8601, UTC); a verify's files (kind,
// file, position, finish) and backup_finish, the newest backup's finish.
std::string reportLine(const Record& record);

}  // namespace cli
