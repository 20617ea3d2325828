#pragma once
// What a run of quorvel-cli is asked to do, read from its arguments.

#include "maintenance/backup.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace cli {

enum class Action { List, Clean, Backup, Verify };

// How the outcome of each database is told: in lines for people, or also as JSON for a program.
enum class Report { Lines, Json };

inline constexpr int DefaultJobs = 4;
inline constexpr int MostJobs = 64;

struct Command {
  Action action = Action::List;
  QStringList dataLinkFiles;   // those of --data-link, in order; the default one when neither it nor --servers is given
  QString serversFile;         // --servers: a file of data link paths; empty without it
  QStringList names;           // as given; empty with userDatabases and for the listing
  bool userDatabases = false;  // every database of the listing except the system ones
  bool nulSeparated = false;   // the listing ends each name with NUL instead of a line break
  maintenance::TBackupKind kind = maintenance::bkFull;
  QString folder;
  int timeoutSeconds = 30;  // of server silence; 0 waits for ever
  int jobs = DefaultJobs;   // servers worked on at once
  Report report = Report::Lines;
  QString metricsFile;  // node_exporter's textfile, written when the run ends; empty for none
  std::optional<QString> restoreTestFolder;  // verify --restore-test: the folder on the server for the scratch files
};

// A run that ends with the parsing: the help or the version (exit code 0, on standard output) or a usage error
// (exit code 2, on standard error).
struct ParseEnd {
  QString text;
  int exitCode = 0;
};

// arguments as main gets them, the program's name first; versionLine is what --version prints.
std::variant<Command, ParseEnd> parseCommandLine(const QStringList& arguments, const QString& defaultDataLinkFile,
                                                 const QString& versionLine);

// The usage error's text on standard error: the message and where to read more.
ParseEnd usageError(const QString& text);

}  // namespace cli
