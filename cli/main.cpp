// quorvel-cli: the listing and the two maintenance actions of Quorvel from the command line, for schedules.

#include "app/command_line.h"
#include "app/process_secrecy.h"
#include "cli/command_line.h"
#include "cli/run.h"
#include "cli/servers_command.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
  app::keepMemoryPrivate();
  QCoreApplication application(argc, argv);
  if (cli::isServersCommand(QCoreApplication::arguments())) return cli::serversMain(QCoreApplication::arguments());
  const auto parsed = cli::parseCommandLine(QCoreApplication::arguments(), QStringLiteral(QUORVEL_DATA_LINK_FILE),
                                            app::versionText(QStringLiteral("quorvel-cli")));
  if (const auto* end = std::get_if<cli::ParseEnd>(&parsed)) {
    std::fputs(app::terminalBytes(end->text).constData(), end->exitCode == 0 ? stdout : stderr);
    return end->exitCode;
  }
  return cli::run(std::get<cli::Command>(parsed));
}
