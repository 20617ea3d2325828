#include "cli/command_line.h"

#include <QCommandLineParser>

namespace cli {
namespace {

// The window's folder for backups, as its edit box starts.
const QString DefaultBackupFolder = QStringLiteral("D:\\SQLBAK");

const QString Description = QStringLiteral(
    "Lists the databases of the SQL Server that a data link file names, cleans their transaction logs or backs "
    "them up, with the very batches the Quorvel window sends: one batch per run.\n"
    "\n"
    "Commands:\n"
    "  list                   print the server's databases, one name per line, exactly as sent\n"
    "  clean NAME...          switch each database to SIMPLE, shrink its log file, set it to FULL again\n"
    "  backup --kind KIND NAME...\n"
    "                         back each database up into a file of its own in a folder on the server\n"
    "  servers [--timeout SECONDS]\n"
    "                         print the SQL Servers that answer, this machine's and the network's\n"
    "\n"
    "A data link without a saved password: the password is asked on the terminal when standard input is one,\n"
    "otherwise it is taken from the environment variable QUORVEL_PASSWORD. It is never an argument.\n"
    "\n"
    "The server's messages go to standard output as they arrive, each refusal with its number to standard error,\n"
    "and a closing line counts the databases done.\n"
    "\n"
    "Exit status: 0 every database done, 1 one or more refused or not done (a name the server has no database of,\n"
    "a time-out), 2 usage error, 3 no connection could be made.");

ParseEnd usageError(const QString& text) {
  return {QStringLiteral("quorvel-cli: %1\nTry 'quorvel-cli --help' for more information.\n").arg(text), 2};
}

}  // namespace

std::variant<Command, ParseEnd> parseCommandLine(const QStringList& arguments, const QString& defaultDataLinkFile,
                                                 const QString& versionLine) {
  QCommandLineParser parser;
  parser.setApplicationDescription(Description);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Display this help and exit."));
  const QCommandLineOption versionOption({QStringLiteral("V"), QStringLiteral("version")},
                                         QStringLiteral("Display version information and exit."));
  const QCommandLineOption dataLink(QStringLiteral("data-link"),
                                    QStringLiteral("The data link file to connect with (default: %1).")
                                        .arg(defaultDataLinkFile),
                                    QStringLiteral("FILE"));
  const QCommandLineOption userDatabases(
      QStringLiteral("user-databases"),
      QStringLiteral("clean, backup: every database of the listing except master, model, msdb and tempdb, in place "
                     "of names."));
  const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("backup: full, diff or log."),
                                QStringLiteral("KIND"));
  const QCommandLineOption folder(
      QStringLiteral("folder"),
      QStringLiteral("backup: the folder on the server's machine for the files (default: %1).").arg(DefaultBackupFolder),
      QStringLiteral("FOLDER"));
  const QCommandLineOption timeout(
      QStringLiteral("timeout"),
      QStringLiteral("Seconds of server silence after which the batch is cancelled, 0 for none (default: 30)."),
      QStringLiteral("SECONDS"));
  const QCommandLineOption nul(QStringLiteral("null"),
                               QStringLiteral("list: end each name with a NUL character instead of a line break."));
  parser.addOptions({help, versionOption, dataLink, userDatabases, kind, folder, timeout, nul});
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list, clean or backup."),
                               QStringLiteral("list|clean|backup"));
  parser.addPositionalArgument(QStringLiteral("names"), QStringLiteral("clean, backup: the databases."),
                               QStringLiteral("[NAME...]"));

  if (!parser.parse(arguments)) return usageError(parser.errorText());
  if (parser.isSet(help)) {
    // Qt names the program as it was started (a path, perhaps); the manual page is made from this text.
    QString text = parser.helpText();
    const qsizetype usage = QStringLiteral("Usage: ").size();
    text.replace(usage, text.indexOf(QStringLiteral(" [options]")) - usage, QStringLiteral("quorvel-cli"));
    return ParseEnd{text, 0};
  }
  if (parser.isSet(versionOption)) return ParseEnd{versionLine + QLatin1Char('\n'), 0};

  QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) return usageError(QStringLiteral("no command given (list, clean or backup)"));
  const QString verb = positional.takeFirst();
  Command command;
  if (verb == u"list") {
    command.action = Action::List;
  } else if (verb == u"clean") {
    command.action = Action::Clean;
  } else if (verb == u"backup") {
    command.action = Action::Backup;
  } else if (verb == u"servers") {
    return usageError(QStringLiteral("servers comes first, its options after it: quorvel-cli servers [--timeout SECONDS]"));
  } else {
    return usageError(QStringLiteral("unknown command '%1' (list, clean or backup)").arg(verb));
  }
  const auto onlyFor = [&](const QCommandLineOption& option, bool allowed, const QString& commands) {
    return parser.isSet(option) && !allowed
               ? std::optional(usageError(QStringLiteral("--%1 is an option of %2 only")
                                              .arg(option.names().constLast(), commands)))
               : std::nullopt;
  };
  const bool maintains = command.action != Action::List;
  for (const auto& misplaced : {onlyFor(nul, !maintains, QStringLiteral("list")),
                                onlyFor(userDatabases, maintains, QStringLiteral("clean and backup")),
                                onlyFor(kind, command.action == Action::Backup, QStringLiteral("backup")),
                                onlyFor(folder, command.action == Action::Backup, QStringLiteral("backup"))}) {
    if (misplaced) return *misplaced;
  }

  command.dataLinkFile = parser.isSet(dataLink) ? parser.value(dataLink) : defaultDataLinkFile;
  command.nulSeparated = parser.isSet(nul);
  command.userDatabases = parser.isSet(userDatabases);
  command.names = positional;
  if (!maintains && !command.names.isEmpty()) return usageError(QStringLiteral("list takes no names"));
  if (maintains && command.userDatabases && !command.names.isEmpty())
    return usageError(QStringLiteral("names and --user-databases exclude each other"));
  if (maintains && !command.userDatabases && command.names.isEmpty())
    return usageError(QStringLiteral("%1 needs database names or --user-databases").arg(verb));

  if (command.action == Action::Backup) {
    const QString k = parser.value(kind);
    if (k == u"full") {
      command.kind = maintenance::bkFull;
    } else if (k == u"diff") {
      command.kind = maintenance::bkDifferential;
    } else if (k == u"log") {
      command.kind = maintenance::bkLog;
    } else {
      return usageError(k.isEmpty() ? QStringLiteral("backup needs --kind full, diff or log")
                                    : QStringLiteral("unknown backup kind '%1' (full, diff or log)").arg(k));
    }
    command.folder = parser.isSet(folder) ? parser.value(folder) : DefaultBackupFolder;
  }
  if (parser.isSet(timeout)) {
    bool ok = false;
    command.timeoutSeconds = parser.value(timeout).toInt(&ok);
    if (!ok || command.timeoutSeconds < 0)
      return usageError(QStringLiteral("--timeout wants a whole number of seconds, 0 or more, not '%1'")
                            .arg(parser.value(timeout)));
  }
  return command;
}

}  // namespace cli
