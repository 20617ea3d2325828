// datalink-editor FILE: the "数据链接属性" dialog on one data link file, as the tool starts it.

#include "app/command_line.h"
#include "app/process_secrecy.h"
#include "dataaccess/query.h"
#include "datalink-editor/data_link_dialog.h"
#include "datalink-editor/link_file.h"
#include "datalink-editor/messages.h"
#include "datalink-editor/qt_prompts.h"
#include "datalink-editor/query_server_checks.h"
#include "qt_edge/qt_translation.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
  app::keepMemoryPrivate();
  app::CommandLine commandLine(
      QStringLiteral("datalink-editor"),
      QStringLiteral("Edits the connection settings of one data link file (.udl) in the\n"
                     "\"数据链接属性\" (Data Link Properties) dialog: the server, the login and its\n"
                     "password, the database. \"测试连接\" tries them on the server; \"确定\" saves\n"
                     "them into FILE, which is made when it does not exist yet."),
      {{QStringLiteral("FILE"), QStringLiteral("The data link file to edit.")}});
  if (const std::optional<int> exitCode = app::answerInformationRequest(commandLine, argc, argv)) return *exitCode;
  QApplication application(argc, argv);
  platform::installQtTranslation(application);
  if (const std::optional<int> exitCode = app::refuseBadArguments(commandLine, QApplication::arguments())) {
    return *exitCode;
  }
  datalinkeditor::QtPrompts prompts;
  dataaccess::initializeEnvironment();
  datalinkeditor::QueryServerChecks checks;
  datalinkeditor::LinkFile file(QFileInfo(commandLine.positionalArguments().first()).absoluteFilePath());
  datalinkeditor::DataLinkDialog dialog(file.load(), file, checks, prompts);
  prompts.setOwner(&dialog);
  dialog.exec();
  return 0;
}
