#include "cli/command_line.h"

#include "app/command_line.h"

#include <QCommandLineParser>

#include <limits>
#include <optional>

namespace cli {
namespace {

const QString Description = QStringLiteral(
    "Lists the databases of the SQL Server that a data link file names, cleans their transaction logs or backs "
    "them up, with the very batches the Quorvel window sends: one batch per run and server.\n"
    "\n"
    "Commands:\n"
    "  list                   print the server's databases, one name per line, exactly as sent\n"
    "  clean NAME...          switch each database to SIMPLE, shrink its log file, set it to FULL again\n"
    "  backup --kind KIND NAME...\n"
    "                         back each database up into a file of its own in a folder on the server\n"
    "  verify [--restore-test FOLDER] NAME...\n"
    "                         prove each database's last chain of backups in the server's history (full,\n"
    "                         differential, logs) with RESTORE VERIFYONLY, or restore it into a scratch\n"
    "                         database whose files go into FOLDER on the server and check that with DBCC CHECKDB\n"
    "  servers [--timeout SECONDS]\n"
    "                         print the SQL Servers that answer, this machine's and the network's\n"
    "\n"
    "Several servers: --data-link given more than once, or --servers naming a file of data link paths (one a\n"
    "line; blank lines and lines that begin with # are skipped; a relative path is taken from the file's\n"
    "folder). Each server is worked on as one is, --jobs of them at once, every line of their output headed by\n"
    "the server (the data link's Data Source); a closing line for each and one for the whole run.\n"
    "\n"
    "A data link without a saved password: the password is asked on the terminal when standard input is one,\n"
    "otherwise it is taken from the environment variable QUORVEL_PASSWORD. It is never an argument.\n"
    "\n"
    "The server's messages go to standard output as they arrive, each refusal with its number to standard error,\n"
    "and a closing line counts the databases done.\n"
    "\n"
    "Exit status: 0 every database done, 1 one or more refused or not done (a name the server has no database of,\n"
    "a time-out), 2 usage error, 3 no connection could be made (to any one of the servers).");

// The options, declared once for the parser and read back by the steps below.
struct Options {
  QCommandLineOption help = app::helpOption();
  QCommandLineOption version = app::versionOption();
  QCommandLineOption dataLink;
  QCommandLineOption servers{
      QStringLiteral("servers"),
      QStringLiteral("A file of data link paths, one a line: every server it names is worked on."),
      QStringLiteral("FILE")};
  QCommandLineOption jobs{QStringLiteral("jobs"),
                          QStringLiteral("How many servers are worked on at once (default: %1, at most %2).")
                              .arg(DefaultJobs)
                              .arg(MostJobs),
                          QStringLiteral("N")};
  QCommandLineOption userDatabases{
      QStringLiteral("user-databases"),
      QStringLiteral("clean, backup, verify: every database of the listing except master, model, msdb and tempdb, in place "
                     "of names.")};
  QCommandLineOption kind{QStringLiteral("kind"), QStringLiteral("backup: full, diff or log."), QStringLiteral("KIND")};
  QCommandLineOption folder{QStringLiteral("folder"),
                            QStringLiteral("backup: the folder on the server's machine for the files (default: %1).")
                                .arg(QString::fromUtf16(maintenance::DefaultBackupFolder)),
                            QStringLiteral("FOLDER")};
  QCommandLineOption restoreTest{
      QStringLiteral("restore-test"),
      QStringLiteral("verify: restore each chain into a scratch database with its files in FOLDER on the server's "
                     "machine, check it with DBCC CHECKDB and drop it."),
      QStringLiteral("FOLDER")};
  QCommandLineOption timeout{
      QStringLiteral("timeout"),
      QStringLiteral("Seconds of server silence after which the batch is cancelled, 0 for none (default: 30)."),
      QStringLiteral("SECONDS")};
  QCommandLineOption nul{QStringLiteral("null"),
                         QStringLiteral("list: end each name with a NUL character instead of a line break.")};
  QCommandLineOption report{
      QStringLiteral("report"),
      QStringLiteral("json: one JSON object a line on standard output for each server and database as it ends; "
                     "the other lines go to standard error."),
      QStringLiteral("json")};
  QCommandLineOption metrics{
      QStringLiteral("metrics"),
      QStringLiteral("Write node_exporter's textfile metrics of the run to FILE (replaced whole when the run ends)."),
      QStringLiteral("FILE")};

  explicit Options(const QString& defaultDataLinkFile)
      : dataLink(QStringLiteral("data-link"),
                 QStringLiteral("The data link file to connect with (default: %1); given again, one more server.")
                     .arg(defaultDataLinkFile),
                 QStringLiteral("FILE")) {}

  void declare(QCommandLineParser& parser) const {
    parser.setApplicationDescription(Description);
    parser.addOptions(
        {help, version, dataLink, servers, jobs, userDatabases, kind, folder, restoreTest, timeout, nul, report, metrics});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list, clean, backup or verify."),
                                 QStringLiteral("list|clean|backup|verify"));
    parser.addPositionalArgument(QStringLiteral("names"), QStringLiteral("clean, backup, verify: the databases."),
                                 QStringLiteral("[NAME...]"));
  }
};

// What every step reads: the parsed arguments, the options and the positional arguments after the command.
struct Parsed {
  const QCommandLineParser& parser;
  const Options& options;
  const QString& defaultDataLinkFile;
  QStringList positional;
};

using Step = std::optional<ParseEnd> (*)(const Parsed&, Command&);

std::optional<ParseEnd> readAction(const Parsed& p, Command& command) {
  if (p.parser.positionalArguments().isEmpty()) return usageError(QStringLiteral("no command given (list, clean, backup or verify)"));
  const QString verb = p.parser.positionalArguments().first();
  if (verb == u"list") {
    command.action = Action::List;
  } else if (verb == u"clean") {
    command.action = Action::Clean;
  } else if (verb == u"backup") {
    command.action = Action::Backup;
  } else if (verb == u"verify") {
    command.action = Action::Verify;
  } else if (verb == u"servers") {
    return usageError(QStringLiteral("servers comes first, its options after it: quorvel-cli servers [--timeout SECONDS]"));
  } else {
    return usageError(QStringLiteral("unknown command '%1' (list, clean, backup or verify)").arg(verb));
  }
  return std::nullopt;
}

// An option given to a command it does not concern.
std::optional<ParseEnd> refuseMisplacedOptions(const Parsed& p, Command& command) {
  const auto onlyFor = [&](const QCommandLineOption& option, bool allowed, const QString& commands) {
    return p.parser.isSet(option) && !allowed
               ? std::optional(usageError(QStringLiteral("--%1 is an option of %2 only")
                                              .arg(option.names().constLast(), commands)))
               : std::nullopt;
  };
  const bool maintains = command.action != Action::List;
  const bool backs = command.action == Action::Backup;
  for (const auto& misplaced : {onlyFor(p.options.nul, !maintains, QStringLiteral("list")),
                                onlyFor(p.options.userDatabases, maintains, QStringLiteral("clean, backup and verify")),
                                onlyFor(p.options.restoreTest, command.action == Action::Verify, QStringLiteral("verify")),
                                onlyFor(p.options.kind, backs, QStringLiteral("backup")),
                                onlyFor(p.options.folder, backs, QStringLiteral("backup"))}) {
    if (misplaced) return *misplaced;
  }
  return std::nullopt;
}

std::optional<ParseEnd> readNames(const Parsed& p, Command& command) {
  const bool maintains = command.action != Action::List;
  command.nulSeparated = p.parser.isSet(p.options.nul);
  command.userDatabases = p.parser.isSet(p.options.userDatabases);
  command.names = p.positional;
  const QString verb = p.parser.positionalArguments().first();
  if (!maintains && !command.names.isEmpty()) return usageError(QStringLiteral("list takes no names"));
  if (maintains && command.userDatabases && !command.names.isEmpty())
    return usageError(QStringLiteral("names and --user-databases exclude each other"));
  if (maintains && !command.userDatabases && command.names.isEmpty())
    return usageError(QStringLiteral("%1 needs database names or --user-databases").arg(verb));
  return std::nullopt;
}

std::optional<ParseEnd> readRestoreTest(const Parsed& p, Command& command) {
  if (!p.parser.isSet(p.options.restoreTest)) return std::nullopt;
  if (p.parser.value(p.options.restoreTest).isEmpty())
    return usageError(QStringLiteral("--restore-test wants a folder on the server"));
  command.restoreTestFolder = p.parser.value(p.options.restoreTest);
  return std::nullopt;
}

std::optional<ParseEnd> readBackup(const Parsed& p, Command& command) {
  if (command.action != Action::Backup) return std::nullopt;
  const QString k = p.parser.value(p.options.kind);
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
  command.folder = p.parser.isSet(p.options.folder) ? p.parser.value(p.options.folder)
                                                    : QString::fromUtf16(maintenance::DefaultBackupFolder);
  return std::nullopt;
}

// A whole number within [least, most] when the option is given; target keeps its value when it is not.
std::optional<ParseEnd> readWholeNumber(const Parsed& p, const QCommandLineOption& option, int least, int most,
                                        const QString& wanted, int& target) {
  if (!p.parser.isSet(option)) return std::nullopt;
  bool ok = false;
  const int value = p.parser.value(option).toInt(&ok);
  if (!ok || value < least || value > most)
    return usageError(QStringLiteral("--%1 wants %2, not '%3'")
                          .arg(option.names().constLast(), wanted, p.parser.value(option)));
  target = value;
  return std::nullopt;
}

std::optional<ParseEnd> readNumbers(const Parsed& p, Command& command) {
  if (auto end = readWholeNumber(p, p.options.timeout, 0, std::numeric_limits<int>::max(),
                                 QStringLiteral("a whole number of seconds, 0 or more"), command.timeoutSeconds))
    return end;
  return readWholeNumber(p, p.options.jobs, 1, MostJobs, QStringLiteral("a whole number from 1 to %1").arg(MostJobs),
                         command.jobs);
}

std::optional<ParseEnd> readServers(const Parsed& p, Command& command) {
  command.dataLinkFiles = p.parser.values(p.options.dataLink);
  command.serversFile = p.parser.value(p.options.servers);
  if (p.parser.isSet(p.options.servers) && command.serversFile.isEmpty())
    return usageError(QStringLiteral("--servers wants the path of a file"));
  if (command.dataLinkFiles.isEmpty() && command.serversFile.isEmpty())
    command.dataLinkFiles = QStringList{p.defaultDataLinkFile};
  return std::nullopt;
}

std::optional<ParseEnd> readOutputs(const Parsed& p, Command& command) {
  if (p.parser.isSet(p.options.report)) {
    if (p.parser.value(p.options.report) != u"json")
      return usageError(QStringLiteral("--report wants json, not '%1'").arg(p.parser.value(p.options.report)));
    command.report = Report::Json;
  }
  command.metricsFile = p.parser.value(p.options.metrics);
  if (p.parser.isSet(p.options.metrics) && command.metricsFile.isEmpty())
    return usageError(QStringLiteral("--metrics wants the path of a file"));
  return std::nullopt;
}

}  // namespace

ParseEnd usageError(const QString& text) {
  return {QStringLiteral("quorvel-cli: %1\nTry 'quorvel-cli --help' for more information.\n").arg(text), 2};
}

std::variant<Command, ParseEnd> parseCommandLine(const QStringList& arguments, const QString& defaultDataLinkFile,
                                                 const QString& versionLine) {
  const Options options(defaultDataLinkFile);
  QCommandLineParser parser;
  options.declare(parser);
  if (!parser.parse(arguments)) return usageError(parser.errorText());
  if (parser.isSet(options.help)) return ParseEnd{app::helpText(parser, QStringLiteral("quorvel-cli")), 0};
  if (parser.isSet(options.version)) return ParseEnd{versionLine + QLatin1Char('\n'), 0};

  const Parsed parsed{parser, options, defaultDataLinkFile, parser.positionalArguments().mid(1)};
  Command command;
  for (const Step step :
       {readAction, refuseMisplacedOptions, readNames, readBackup, readRestoreTest, readNumbers, readServers,
        readOutputs}) {
    if (auto end = step(parsed, command)) return *end;
  }
  return command;
}

}  // namespace cli
