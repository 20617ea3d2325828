#include "cli/data_link_list.h"

#include "cli/failure.h"
#include "cli/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace cli {

std::vector<ListedDataLink> parseServersFile(const QString& text, const QString& folder) {
  std::vector<ListedDataLink> links;
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString path = lines[i].trimmed();
    if (path.isEmpty() || path.startsWith(u'#')) continue;
    links.push_back({int(i + 1), QDir::cleanPath(QDir(folder).absoluteFilePath(path))});
  }
  return links;
}

namespace {

// One data link as the list names it, and where.
struct Named {
  QString path;
  QString where;  // "--data-link", or "FILE:LINE" of the servers file
};

std::vector<Named> namedDataLinks(const Command& command) {
  std::vector<Named> named;
  for (const QString& path : command.dataLinkFiles) named.push_back({path, QStringLiteral("--data-link")});
  if (command.serversFile.isEmpty()) return named;
  QFile file(command.serversFile);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw Failure(texts::serversFileUnreadable(command.serversFile, file.errorString()), UsageError);
  const auto listed = parseServersFile(QString::fromUtf8(file.readAll()), QFileInfo(command.serversFile).absolutePath());
  if (listed.empty()) throw Failure(texts::serversFileEmpty(command.serversFile), UsageError);
  for (const ListedDataLink& link : listed)
    named.push_back({link.path, QStringLiteral("%1:%2").arg(command.serversFile).arg(link.line)});
  return named;
}

}  // namespace

DataLinkList dataLinksOf(const Command& command) {
  const std::vector<Named> named = namedDataLinks(command);
  DataLinkList list;
  if (named.size() == 1 && command.serversFile.isEmpty()) {
    list.files << named.front().path;
    return list;
  }
  QHash<QString, QString> seen;  // the file, as the system finds it → where it was named first
  for (const Named& link : named) {
    const QFileInfo info(link.path);
    if (!info.isFile()) throw Failure(texts::listedDataLinkMissing(link.where, link.path), UsageError);
    const QString identity = info.canonicalFilePath();
    if (seen.contains(identity)) {
      list.notices << texts::listedAlready(link.where, link.path, seen.value(identity));
      continue;
    }
    seen.insert(identity, link.where);
    list.files << link.path;
  }
  return list;
}

}  // namespace cli
