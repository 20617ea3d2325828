#include "maintenance/backup.h"

#include "dataaccess/query.h"

#include <QStringList>

namespace maintenance {
namespace {

// The file name of the current database: folder, name, the server's time as 14 digits, suffix. The time is read
// anew wherever the name is composed.
QString fileNameAssignment(const QString& folderLiteral, TBackupKind kind) {
  return QStringLiteral("set @fileName = ") + folderLiteral + QStringLiteral(" + ") +
         fileNamePart(QStringLiteral("@dbname")) +
         QStringLiteral(" + REPLACE(REPLACE(REPLACE(CONVERT(varchar, GETDATE(), 120), '-', ''), ' ', ''), "
                        "':', '') + ") +
         unicodeLiteral(backupSuffix(kind));
}

}  // namespace

QString fileNamePart(const QString& name) {
  // REPLACE, nested, rather than TRANSLATE, which SQL Server has only since 2017.
  QString expression = name;
  for (const QChar c : FileNameForbidden)
    expression = QStringLiteral("REPLACE(%1, N'%2', N'_')").arg(expression, QString(c));
  return expression;
}

QString backupSuffix(TBackupKind kind) {
  switch (kind) {
    case bkFull: return QStringLiteral("_FULL.bak");
    case bkDifferential: return QStringLiteral("_DIFF.bak");
    case bkLog: return QStringLiteral("_LOG.bak");
  }
  return {};
}

QString backupStatement(TBackupKind kind) {
  switch (kind) {
    case bkFull: return QStringLiteral("backup database @dbname to disk = @fileName with init");
    case bkDifferential: return QStringLiteral("backup database @dbname to disk = @fileName with init, differential");
    case bkLog: return QStringLiteral("backup log @dbname to disk = @fileName with init");
  }
  return {};
}

QString BackupBatch(const QString& selectedDatabaseList, const QString& folder, TBackupKind kind) {
  const QString fileName = fileNameAssignment(unicodeLiteral(folder + QLatin1Char('\\')), kind);
  // The cursor is LOCAL so that it goes with the batch however the batch ends: a global one that a time-out left
  // behind would refuse the next click's DECLARE and let its OPEN and FETCH walk the old list.
  // WITH INIT replaces whatever backup a file holds, so a name composed twice within one second (two clicks, two
  // copies of the tool) would cost the earlier backup. The history check is guarded on its own, in a statement
  // before the one that reads the history, because the server checks the rights on everything a statement reads:
  // a backup operator who may not read msdb's history then backs up without the check instead of being refused.
  const QString head = QStringLiteral(
      "declare @fileName nvarchar(max) declare @dbname nvarchar(255) "
      "declare mycursor cursor local scroll for select name from master..sysdatabases where name in (");
  const QString tail = QStringLiteral(") order by name ") + QStringList{
      QStringLiteral("open mycursor"),
      QStringLiteral("fetch next from mycursor into @dbname"),
      QStringLiteral("while @@FETCH_STATUS = 0 begin"),
      fileName,
      QStringLiteral("if HAS_PERMS_BY_NAME(N'msdb.dbo.backupmediafamily', N'OBJECT', N'SELECT') = 1"),
      QStringLiteral("while exists (select physical_device_name from msdb.dbo.backupmediafamily "
                     "where physical_device_name = @fileName) begin"),
      QStringLiteral("waitfor delay '00:00:01'"),
      fileName,
      QStringLiteral("end"),
      backupStatement(kind),
      QStringLiteral("fetch next from mycursor into @dbname"),
      QStringLiteral("end"),
      QStringLiteral("close mycursor"),
      QStringLiteral("deallocate mycursor"),
  }.join(QLatin1Char(' '));
  return aroundList(head, selectedDatabaseList, tail);
}

QString backUp(dataaccess::Query& query, const QList<CheckListItem>& items, const QString& folder, TBackupKind kind) {
  const QString batch = BackupBatch(SelectedDatabaseList(items), folder, kind);
  query.clearSql();
  query.addSql(batch);
  query.execSQL();
  return BackupSucceeded;
}

}  // namespace maintenance
