#include "cli/metrics_file.h"

#include "cli/failure.h"
#include "cli/texts.h"

#include <QFile>
#include <QSaveFile>

namespace cli {

QString readMetricsFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void replaceMetricsFile(const QString& path, const QString& text) {
  // QSaveFile writes "FILE.XXXXXX" beside it and renames that over FILE on commit; the file keeps the permissions
  // of the one it replaces, so that a collector that could read the old one reads the new one.
  QSaveFile file(path);
  const QByteArray bytes = text.toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw Failure(texts::metricsUnwritable(path, file.errorString()), Refused);
}

}  // namespace cli
