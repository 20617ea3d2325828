#include "cli/server_label.h"

#include "dataaccess/init_string.h"
#include "dataaccess/udl_file.h"
#include "qt_edge/qt_text.h"

#include <QFile>

namespace cli {

QString dataSourceOf(const QString& dataLinkFile) {
  QFile file(dataLinkFile);
  if (!file.open(QIODevice::ReadOnly)) return dataLinkFile;
  const dataaccess::UdlContent content = dataaccess::readUdl(file.readAll().toStdString());
  if (content.kind != dataaccess::UdlContent::Kind::InitString) return dataLinkFile;
  const auto properties = dataaccess::parseInitString(content.initString);
  const auto source = properties ? dataaccess::findProperty(*properties, u"Data Source") : std::nullopt;
  const QString named = source ? qtedge::toQString(*source).trimmed() : QString();
  return named.isEmpty() ? dataLinkFile : named;
}

QStringList serverNames(const QStringList& dataSources, const QStringList& files) {
  QStringList names;
  for (qsizetype i = 0; i < dataSources.size(); ++i) {
    const bool shared = dataSources.count(dataSources[i]) > 1;
    names << (shared ? QStringLiteral("%1 (%2)").arg(dataSources[i], files[i]) : dataSources[i]);
  }
  return names;
}

}  // namespace cli
