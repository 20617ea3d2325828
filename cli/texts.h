#pragma once
// Every text quorvel-cli composes itself; the server's messages and the data-access layer's errors pass as they are.

#include "cli/database_tally.h"

#include <QString>

namespace cli::texts {

// "Password for sa on host,1433: "
QString passwordPrompt(const QString& login, const QString& server);
QString noPassword(const QString& dataLinkFile, const QString& login);
QString noDataLinkFile(const QString& path);
// The user ended the password prompt without giving one.
QString noPasswordGiven();

// A refusal on standard error: "Msg 5011: User does not have permission …".
QString refusal(int number, const QString& text);
// A refused database named with its first error, on standard error at the end of the run:
// "quorvel-cli: b_simple was refused: Msg 4208: The statement BACKUP LOG is not allowed …".
QString refusedDatabase(const RefusedDatabase& refused);
// A database named that the server has none of, on standard error at the end of the run:
// "quorvel-cli: alhpa was not found: the server has no database of that name.".
QString notFoundDatabase(const QString& name);
// Databases named that the server sent nothing for, the batch having ended before them or their messages not
// telling them apart from another's.
QString neitherDoneNorRefused(int count);
// The closing line: "2 databases done, 1 refused, 1 not found".
QString closingLine(const DatabaseTally& tally);
// A server's closing line when no connection could be made to it.
QString notReached();
// ... and when the server refused the login.
QString loginRefused();
// A server's closing line of the listing: "12 databases listed".
QString listedLine(int count);

// What the whole run did, its last line when it worked on several servers:
// "3 servers: 20 databases done, 1 refused, 1 not found, 2 neither done nor refused; 1 not reached".
struct RunTally {
  int servers = 0;
  int notReached = 0;
  int loginRefused = 0;
  int done = 0;
  int refused = 0;
  int notFound = 0;
  int neither = 0;
  int listed = 0;
};
QString runClosingLine(const RunTally& tally, bool listing);

// The list of servers.
QString serversFileUnreadable(const QString& path, const QString& reason);
QString serversFileEmpty(const QString& path);
// where: "--data-link" or "FILE:LINE".
QString listedDataLinkMissing(const QString& where, const QString& path);
QString listedAlready(const QString& where, const QString& path, const QString& firstWhere);

// The metrics file.
QString metricsFolderMissing(const QString& path);
QString metricsUnwritable(const QString& path, const QString& reason);
QString metricsIsLink(const QString& path);
QString metricsNotRegular(const QString& path);
QString metricsTooLarge(const QString& path, qint64 limit);

// Standard error's line for an error of the data-access layer or the CLI: "quorvel-cli: …", with a final full
// stop put back as the window's error display does (when the last character comes after "." in character order).
QString failureLine(const QString& message);

}  // namespace cli::texts
