#include "connection/data_link_file.h"

#include "platform/file_creation.h"
#include "platform/services.h"

#include <QFileInfo>

namespace connection {

QString cannotCreateFileMessage(const QString& path, const QString& description) {
  QString reason = description;
  while (!reason.isEmpty() && (reason.back().isSpace() || reason.back() == u'.' || reason.back() == u'。')) {
    reason.chop(1);
  }
  return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}

void openDataLinkFile(const QString& path, platform::DataLinkEditor& editor) {
  // What cannot be examined counts as absent: creating it then says what stands in the way.
  if (!QFileInfo(path).isFile()) {
    if (const auto failure = platform::createEmptyFile(path)) throw FileError(cannotCreateFileMessage(path, *failure));
  }
  editor.open(path);
}

}  // namespace connection
