#include "cli/server_label.h"

#include "dataaccess/init_string.h"
#include "dataaccess/udl_file.h"
#include "qt_edge/qt_text.h"
#include "qt_edge/qt_wipe.h"
#include "text/wipe.h"

#include <QFile>

namespace cli {

QString dataSourceOf(const QString& dataLinkFile) {
  // The file may save a password: read without a buffer of the file's own, and every copy of its text wiped.
  QFile file(dataLinkFile);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return dataLinkFile;
  QByteArray bytes = file.readAll();
  dataaccess::UdlContent content = dataaccess::readUdl(std::string_view(bytes.constData(), size_t(bytes.size())));
  qtedge::wipe(bytes);
  const text::WipeOnExit wipeText(content.initString);
  if (content.kind != dataaccess::UdlContent::Kind::InitString) return dataLinkFile;
  auto properties = dataaccess::parseInitString(content.initString);
  dataaccess::InitProperties none;
  const text::WipeOnExit wipeProperties(properties ? *properties : none);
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
