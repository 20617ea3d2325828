#include "app/application.h"
#include "app/command_line.h"
#include "app/process_secrecy.h"

namespace {

QString description(const QString& dataLinkFile) {
  return QStringLiteral(
             "Lists the databases of a Microsoft SQL Server instance in one window, cleans\n"
             "the transaction logs of the checked ones (SIMPLE recovery, a shrink of the log\n"
             "file, FULL again) and backs them up, in full, differential or log, into a\n"
             "folder on the server. It connects with the settings of the data link file\n"
             "%1, which the window's \"选择数据库\" opens in the data link editor,\n"
             "datalink-editor(1).")
      .arg(dataLinkFile);
}

}  // namespace

int main(int argc, char** argv) {
  app::keepMemoryPrivate();
  const QString dataLinkFile = QStringLiteral(QUORVEL_DATA_LINK_FILE);
  app::CommandLine commandLine(QStringLiteral("Quorvel"), description(dataLinkFile));
  if (const std::optional<int> exitCode = app::answerInformationRequest(commandLine, argc, argv)) return *exitCode;
  app::Application application(argc, argv, dataLinkFile);
  if (const std::optional<int> exitCode = app::refuseBadArguments(commandLine, application.arguments())) {
    return *exitCode;
  }
  return application.run();
}
