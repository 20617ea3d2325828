#include "maintenance/log_cleanup.h"

#include "dataaccess/query.h"

#include <QStringList>

namespace maintenance {
namespace {

// The current database as a delimited identifier and its log file as a Unicode literal, both composed by the
// server from the variables, so that any name the catalog holds is quoted exactly.
const QString DelimitedName = QStringLiteral("N'[' + REPLACE(@dbName, N']', N']]') + N']'");
const QString LogFileLiteral = QStringLiteral("N'N''' + REPLACE(@logName, N'''', N'''''') + N''''");

// The refusal of a database whose log file the lookup did not find: a snapshot has none of its own, a database
// that cannot be opened gives none, and a server may list no file 2. Without it @strSQL2 would be NULL, which EXEC
// runs as nothing and without an error (a success shown for work not done), and a log name left by the database
// before would be looked for in this one. The name is RAISERROR's argument, never part of its format.
const QString LogFileNotFound = QStringLiteral("N'The log file of database ''%s'' could not be found.'");

QString MaintenanceStatements() {
  const QString d = QStringLiteral("' + ") + DelimitedName + QStringLiteral(" + N'");
  const QString l = QStringLiteral("' + ") + LogFileLiteral + QStringLiteral(" + N'");
  return QStringLiteral("N'ALTER DATABASE ") + d + QStringLiteral(" SET RECOVERY SIMPLE WITH NO_WAIT") +
         QStringLiteral(" ALTER DATABASE ") + d + QStringLiteral(" SET RECOVERY SIMPLE") +
         QStringLiteral(" USE ") + d +
         QStringLiteral(" DBCC SHRINKFILE (") + l + QStringLiteral(", 11, TRUNCATEONLY)") +
         QStringLiteral(" ALTER DATABASE ") + d + QStringLiteral(" SET RECOVERY FULL WITH NO_WAIT") +
         QStringLiteral(" ALTER DATABASE ") + d + QStringLiteral(" SET RECOVERY FULL'");
}

}  // namespace

QString LogCleanupBatch(const QString& selectedDatabaseList) {
  // The cursor is LOCAL so that it goes with the batch however the batch ends: a global one that a time-out left
  // behind would refuse the next action's DECLARE and let its OPEN and FETCH walk the old list.
  static const QString head = QStringList{
      QStringLiteral("declare @logName nvarchar(255)"),
      QStringLiteral("declare @dbName nvarchar(255)"),
      QStringLiteral("declare @strSQL1 NVARCHAR(555)"),
      QStringLiteral("declare @strSQL2 nvarchar(max)"),
      QStringLiteral("declare @ParmDefinition nvarchar(500)"),
      QStringLiteral("declare mycursor cursor local scroll for select name from master..sysdatabases where name in ("),
  }.join(QLatin1Char(' '));
  static const QString tail = QStringLiteral(") order by name ") + QStringList{
      QStringLiteral("open mycursor"),
      QStringLiteral("fetch next from mycursor into @dbName"),
      QStringLiteral("while @@FETCH_STATUS = 0 begin"),
      QStringLiteral("set @strSQL1 = N'select @logName1 = name from ' + ") + DelimitedName +
          QStringLiteral(" + N'.sys.database_files where file_id = 2'"),
      QStringLiteral("set @ParmDefinition = N'@logName1 nvarchar(255) output'"),
      QStringLiteral("set @logName = NULL"),
      QStringLiteral("exec sp_executesql @strSQL1, @ParmDefinition, @logName1 = @logName output"),
      QStringLiteral("if @logName is null raiserror (") + LogFileNotFound + QStringLiteral(", 16, 1, @dbName)"),
      QStringLiteral("else begin"),
      QStringLiteral("set @strSQL2 = ") + MaintenanceStatements(),
      QStringLiteral("exec (@strSQL2)"),
      QStringLiteral("end"),
      QStringLiteral("fetch next from mycursor into @dbName"),
      QStringLiteral("end"),
      QStringLiteral("close mycursor"),
      QStringLiteral("deallocate mycursor"),
  }.join(QLatin1Char(' '));
  return aroundList(head, selectedDatabaseList, tail);
}

QString cleanLogs(dataaccess::Query& query, const QList<CheckListItem>& items) {
  const QString list = SelectedDatabaseList(items);
  query.clearSql();
  query.addSql(LogCleanupBatch(list));
  query.execSQL();
  return LogCleanupSucceeded;
}

}  // namespace maintenance
