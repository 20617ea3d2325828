#include "cli/texts.h"

#include <QFileInfo>

namespace cli::texts {

QString passwordPrompt(const QString& login, const QString& server) {
  return QStringLiteral("Password for %1 on %2: ").arg(login, server);
}

QString noPassword(const QString& dataLinkFile, const QString& login) {
  return QStringLiteral(
             "the data link file %1 saves no password for the login %2, and standard input is not a terminal to ask "
             "for one: set the environment variable QUORVEL_PASSWORD, or save the password in the data link file "
             "(readable by its owner alone)")
      .arg(dataLinkFile, login);
}

QString noDataLinkFile(const QString& path) {
  return QStringLiteral("no data link file %1: write one with datalink-editor, or name another with --data-link")
      .arg(path);
}

QString noPasswordGiven() { return QStringLiteral("no password given"); }

QString refusal(int number, const QString& text) { return QStringLiteral("Msg %1: %2").arg(number).arg(text); }

QString refusedDatabase(const RefusedDatabase& refused) {
  const QString who = refused.name.isEmpty() ? QStringLiteral("a database the server did not name") : refused.name;
  return failureLine(QStringLiteral("%1 was refused: %2").arg(who, refusal(refused.number, refused.text)));
}

QString notFoundDatabase(const QString& name) {
  return failureLine(QStringLiteral("%1 was not found: the server has no database of that name").arg(name));
}

QString neitherDoneNorRefused(int count) {
  return (count == 1 ? QStringLiteral("1 database named was") : QStringLiteral("%1 databases named were").arg(count)) +
         QStringLiteral(" neither done nor refused: the server has no database of that name, or the batch ended "
                        "before it");
}

QString closingLine(const DatabaseTally& tally) {
  QString line = tally.done == 1 ? QStringLiteral("1 database done") : QStringLiteral("%1 databases done").arg(tally.done);
  if (tally.refused > 0) line += QStringLiteral(", %1 refused").arg(tally.refused);
  if (!tally.notFound.isEmpty()) line += QStringLiteral(", %1 not found").arg(tally.notFound.size());
  return line;
}

QString notReached() { return QStringLiteral("not reached"); }

QString loginRefused() { return QStringLiteral("login refused"); }

QString listedLine(int count) {
  return count == 1 ? QStringLiteral("1 database listed") : QStringLiteral("%1 databases listed").arg(count);
}

QString runClosingLine(const RunTally& tally, bool listing) {
  QString line = QStringLiteral("%1 servers: ").arg(tally.servers);
  if (listing) {
    line += listedLine(tally.listed);
  } else {
    line += tally.done == 1 ? QStringLiteral("1 database done") : QStringLiteral("%1 databases done").arg(tally.done);
    if (tally.refused > 0) line += QStringLiteral(", %1 refused").arg(tally.refused);
    if (tally.notFound > 0) line += QStringLiteral(", %1 not found").arg(tally.notFound);
    if (tally.neither > 0) line += QStringLiteral(", %1 neither done nor refused").arg(tally.neither);
  }
  if (tally.notReached > 0) line += QStringLiteral("; %1 not reached").arg(tally.notReached);
  if (tally.loginRefused > 0) line += QStringLiteral("; %1 refused the login").arg(tally.loginRefused);
  return line;
}

QString serversFileUnreadable(const QString& path, const QString& reason) {
  return QStringLiteral("cannot read the servers file %1: %2").arg(path, reason);
}

QString serversFileEmpty(const QString& path) {
  return QStringLiteral("the servers file %1 names no data link: one path a line").arg(path);
}

QString listedDataLinkMissing(const QString& where, const QString& path) {
  return QStringLiteral("%1: no data link file %2; nothing was sent to any server").arg(where, path);
}

QString listedAlready(const QString& where, const QString& path, const QString& firstWhere) {
  return QStringLiteral("%1: %2 is the data link of %3 already; its server is worked on once")
      .arg(where, path, firstWhere);
}

QString metricsFolderMissing(const QString& path) {
  return QStringLiteral("--metrics %1: there is no folder %2 for it").arg(path, QFileInfo(path).absolutePath());
}

QString metricsUnwritable(const QString& path, const QString& reason) {
  return QStringLiteral("cannot write the metrics file %1: %2").arg(path, reason);
}

QString metricsIsLink(const QString& path) {
  return QStringLiteral(
             "the metrics file %1 is a symbolic link: it is neither read nor written through one, since whoever "
             "made the link chose the file it would replace; remove the link, or name a path in a folder that only "
             "you can write")
      .arg(path);
}

QString metricsNotRegular(const QString& path) {
  return QStringLiteral("the metrics file %1 is not a regular file: it is neither read nor replaced; name a file")
      .arg(path);
}

QString metricsTooLarge(const QString& path, qint64 limit) {
  return QStringLiteral(
             "the metrics file %1 is larger than %2 MiB, more than any run writes, so it is none of this tool's: it "
             "is left as it is; remove it, and the next run writes a new one")
      .arg(path)
      .arg(limit / (1024 * 1024));
}

QString failureLine(const QString& message) {
  const bool needsStop = !message.isEmpty() && message.back() > u'.';
  return QStringLiteral("quorvel-cli: ") + message + (needsStop ? QStringLiteral(".") : QString());
}

}  // namespace cli::texts
