// write-data-link FILE INIT_STRING: writes the data link file FILE holding the OLE DB init string INIT_STRING, as
// the data link editor saves one (readable by its owner alone when it holds a password), so that scripts/demo
// writes its data link with the tool's own writer.

#include "app/command_line.h"
#include "dataaccess/init_string.h"
#include "datalink-editor/link_file.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

int fail(const QString& text) {
  std::fprintf(stderr, "write-data-link: %s\n", app::terminalBytes(text).constData());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 3) {
    std::fprintf(stderr, "usage: write-data-link FILE INIT_STRING\n");
    return 2;
  }
  const auto properties = dataaccess::parseInitString(arguments[2].toStdU16String());
  if (!properties) return fail(QStringLiteral("not an OLE DB init string: ") + arguments[2]);
  if (const auto error = datalinkeditor::LinkFile(arguments[1]).save(*properties)) {
    return fail(arguments[1] + QStringLiteral(": ") + *error);
  }
  return 0;
}
