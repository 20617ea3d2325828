#include "cli/servers_command.h"

#include "app/command_line.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "qt_edge/qt_text.h"

#include <QCommandLineParser>

#include <cmath>
#include <cstdio>

namespace cli {
namespace {

const QString ServersDescription = QStringLiteral(
    "Lists the SQL Servers that answer through their machine's SQL Server Browser (UDP 1434): this machine's\n"
    "and those of the local network (a broadcast on every interface that has one), one per line as a data link\n"
    "names them, HOST for a default instance and HOST\\INSTANCE for a named one, sorted. A server whose browser\n"
    "does not run, or whose UDP 1434 a firewall closes, is not listed: a data link can still name it by its\n"
    "host and port (HOST,PORT).\n"
    "\n"
    "Any machine of the network may answer. An instance whose host or instance name no SQL Server can have is\n"
    "not listed, nor is an answer naming more than the %1 instances a machine can have; the collection ends early\n"
    "after %2 answers, %3 MiB of them or %4 instances.\n"
    "\n"
    "Exit status: 0, also when none answers; 2 usage error.")
    .arg(connection::MostInstancesInAnAnswer)
    .arg(connection::MostAnswers)
    .arg(connection::MostAnswerBytes / (1024 * 1024))
    .arg(connection::MostInstances);

ParseEnd serversUsageError(const QString& text) {
  return {QStringLiteral("quorvel-cli: %1\nTry 'quorvel-cli servers --help' for more information.\n").arg(text), 2};
}

QString seconds(std::chrono::milliseconds time) {
  const double value = double(time.count()) / 1000;
  return QString::number(value, 'g', 6) + (value == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
}

}  // namespace

bool isServersCommand(const QStringList& arguments) { return arguments.size() > 1 && arguments[1] == u"servers"; }

std::variant<ServersCommand, ParseEnd> parseServersCommand(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(ServersDescription);
  const QCommandLineOption help = app::helpOption();
  const QCommandLineOption timeout(QStringLiteral("timeout"),
                                   QStringLiteral("Seconds to collect the answers for (default: 2)."),
                                   QStringLiteral("SECONDS"));
  parser.addOptions({help, timeout});
  // The program's name, then the options after "servers".
  if (!parser.parse(QStringList{QStringLiteral("quorvel-cli")} + arguments.mid(2)))
    return serversUsageError(parser.errorText());
  if (parser.isSet(help)) return ParseEnd{app::helpText(parser, QStringLiteral("quorvel-cli servers")), 0};
  if (!parser.positionalArguments().isEmpty())
    return serversUsageError(QStringLiteral("servers takes no arguments, not '%1'").arg(parser.positionalArguments().first()));
  ServersCommand command;
  if (parser.isSet(timeout)) {
    bool ok = false;
    const double value = parser.value(timeout).toDouble(&ok);
    // A millisecond at least, and no more than a day: beyond that the wait is a mistake, not a search.
    if (!ok || !std::isfinite(value) || value < 0.001 || value > 86400)
      return serversUsageError(QStringLiteral("--timeout wants a number of seconds above 0, not '%1'").arg(parser.value(timeout)));
    command.timeout = std::chrono::milliseconds(std::llround(value * 1000));
  }
  return command;
}

QString serversClosingLine(qsizetype found, std::chrono::milliseconds within) {
  if (found == 0) {
    return QStringLiteral(
               "no SQL Server answered within %1: no SQL Server Browser that this machine's requests "
               "reach (UDP 1434); a server without one is reached by its host and port (HOST,PORT)")
        .arg(seconds(within));
  }
  return QStringLiteral("%1 answered within %2")
      .arg(found == 1 ? QStringLiteral("1 server") : QStringLiteral("%1 servers").arg(found), seconds(within));
}

int runServers(const ServersCommand& command, const ServerFinder& find) {
  const QStringList servers = find(command.timeout);
  for (const QString& server : servers) print(stdout, server + u'\n');
  print(stderr, serversClosingLine(servers.size(), command.timeout) + u'\n');
  return AllDone;
}

int serversMain(const QStringList& arguments) {
  const auto parsed = parseServersCommand(arguments);
  if (const auto* end = std::get_if<ParseEnd>(&parsed)) {
    print(end->exitCode == 0 ? stdout : stderr, end->text);
    return end->exitCode;
  }
  return runServers(std::get<ServersCommand>(parsed), [](std::chrono::milliseconds within) {
    return qtedge::toQStringList(connection::findServers(within));
  });
}

}  // namespace cli
