#include "server_report.h"

#include "dataaccess/query.h"
#include "qt_edge/qt_text.h"

#include <QHash>

namespace tour {
namespace {

void Run(dataaccess::Query& query, const QString& text) {
  query.clearSql();
  query.addSql(qtedge::toU16String(text));
  query.open();
  query.first();
}

// The current row's value of the column, as the report holds it.
QString field(const dataaccess::Query& query, const char16_t* column) {
  return qtedge::toQString(query.fieldByName(column));
}

QString megabytes(qint64 pages) { return QString::number(pages * 8 / 1024.0, 'f', 1) + QStringLiteral(" MB"); }

// "|" would end a table cell early.
QString tableCell(QString text) { return text.replace(QLatin1Char('|'), QStringLiteral("\\|")); }

}  // namespace

ServerState readServerState(dataaccess::Query& query) {
  ServerState state;
  QHash<QString, qint64> logPages;
  Run(query, QStringLiteral("select database_id, size from sys.master_files where file_id = 2"));
  for (; !query.eof(); query.next())
    logPages.insert(field(query, u"database_id"), field(query, u"size").toLongLong());
  Run(query, QStringLiteral("select database_id, name, recovery_model_desc from sys.databases order by name"));
  for (; !query.eof(); query.next())
    state.databases.append({field(query, u"name"), field(query, u"recovery_model_desc"),
                            logPages.value(field(query, u"database_id"))});
  Run(query, QStringLiteral("select physical_device_name from msdb.dbo.backupmediafamily order by media_set_id"));
  for (; !query.eof(); query.next()) state.backupFiles.append(field(query, u"physical_device_name"));
  query.close();
  return state;
}

QString localPath(const QString& serverPath, const QString& disksFolder) {
  if (serverPath.size() < 3 || !serverPath[0].isLetter() || serverPath[1] != QLatin1Char(':') ||
      serverPath[2] != QLatin1Char('\\'))
    return {};
  QString rest = serverPath.mid(2);
  rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return disksFolder + QLatin1Char('/') + serverPath[0].toUpper() + rest;
}

QString summary(const QStringList& checked, const QList<Step>& steps, const ServerState& before,
                const ServerState& after, const QList<BackupFile>& written) {
  QString text = QStringLiteral("# Quorvel tour on the stand-in\n\n");
  text += QStringLiteral("Checked: %1\n\n").arg(checked.join(QStringLiteral(", ")));
  text += QStringLiteral("| step | clicked | the window said | picture |\n|---|---|---|---|\n");
  for (qsizetype i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    const QString said = s.message.isEmpty() ? QStringLiteral("-")
                                             : (s.error ? QStringLiteral("error: ") : QString()) + tableCell(s.message);
    text += QStringLiteral("| %1 | %2 | %3 | %4 |\n").arg(i + 1).arg(s.action, said, s.picture);
  }

  text += QStringLiteral("\n| database | checked | recovery before | recovery after | log before | log after |\n");
  text += QStringLiteral("|---|---|---|---|---|---|\n");
  for (const DatabaseState& b : before.databases) {
    DatabaseState a;
    for (const DatabaseState& candidate : after.databases)
      if (candidate.name == b.name) a = candidate;
    text += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                .arg(tableCell(b.name), checked.contains(b.name) ? QStringLiteral("yes") : QStringLiteral("no"),
                     b.recovery, a.recovery.isEmpty() ? QStringLiteral("gone") : a.recovery, megabytes(b.logPages),
                     megabytes(a.logPages));
  }

  text += QStringLiteral("\nBackup files written: %1\n\n").arg(written.size());
  for (const BackupFile& f : written)
    text += QStringLiteral("- %1 (%2)\n")
                .arg(f.serverPath, f.bytes < 0 ? QStringLiteral("not on the disk: ") + f.localPath
                                               : QStringLiteral("%1 bytes, %2").arg(f.bytes).arg(f.localPath));
  return text;
}

}  // namespace tour
