// datalink-editor FILE: the "数据链接属性" dialog on one data link file, as the tool starts it.

#include "dataaccess/query.h"
#include "datalink-editor/data_link_dialog.h"
#include "datalink-editor/link_file.h"
#include "datalink-editor/messages.h"
#include "datalink-editor/qt_prompts.h"
#include "datalink-editor/query_server_checks.h"
#include "platform/qt_translation.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  platform::installQtTranslation(application);
  datalinkeditor::QtPrompts prompts;
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() != 2) {
    prompts.showError(datalinkeditor::messages::usage());
    return 2;
  }
  dataaccess::initializeEnvironment();
  datalinkeditor::QueryServerChecks checks;
  datalinkeditor::LinkFile file(QFileInfo(arguments[1]).absoluteFilePath());
  datalinkeditor::DataLinkDialog dialog(file.load(), file, checks, prompts);
  prompts.setOwner(&dialog);
  dialog.exec();
  return 0;
}
