#include "maintenance/log_cleanup.h"

#include "dataaccess/query.h"
#include "maintenance/names_not_found.h"
#include "text/strings.h"

namespace maintenance {
namespace {

// The current database as a delimited identifier and its log file as a Unicode literal, both composed by the
// server from the variables, so that any name the catalog holds is quoted exactly.
constexpr std::u16string_view DelimitedName = u"N'[' + REPLACE(@dbName, N']', N']]') + N']'";
constexpr std::u16string_view LogFileLiteral = u"N'N''' + REPLACE(@logName, N'''', N'''''') + N''''";

// The refusal of a database whose log file the lookup did not find: a snapshot has none of its own, a database
// that cannot be opened gives none, and a server may list no file 2. Without it @strSQL2 would be NULL, which EXEC
// runs as nothing and without an error (a success shown for work not done), and a log name left by the database
// before would be looked for in this one. The name is RAISERROR's argument, never part of its format.
constexpr std::u16string_view LogFileNotFound = u"N'The log file of database ''%s'' could not be found.'";

std::u16string MaintenanceStatements() {
  const std::u16string d = u"' + " + std::u16string(DelimitedName) + u" + N'";
  const std::u16string l = u"' + " + std::u16string(LogFileLiteral) + u" + N'";
  return u"N'ALTER DATABASE " + d + u" SET RECOVERY SIMPLE WITH NO_WAIT" + u" ALTER DATABASE " + d +
         u" SET RECOVERY SIMPLE" + u" USE " + d + u" DBCC SHRINKFILE (" + l + u", 11, TRUNCATEONLY)" +
         u" ALTER DATABASE " + d + u" SET RECOVERY FULL WITH NO_WAIT" + u" ALTER DATABASE " + d +
         u" SET RECOVERY FULL'";
}

}  // namespace

std::u16string LogCleanupBatch(std::u16string_view selectedDatabaseList) {
  // The cursor is LOCAL so that it goes with the batch however the batch ends: a global one that a time-out left
  // behind would refuse the next action's DECLARE and let its OPEN and FETCH walk the old list.
  static const std::u16string head = text::join(
      {
          u"declare @logName nvarchar(255)",
          u"declare @dbName nvarchar(255)",
          u"declare @strSQL1 NVARCHAR(555)",
          u"declare @strSQL2 nvarchar(max)",
          u"declare @ParmDefinition nvarchar(500)",
          u"declare mycursor cursor local scroll for select name from master..sysdatabases where name in (",
      },
      u" ");
  static const std::u16string tail =
      u") order by name " +
      text::join(
          {
              u"open mycursor",
              u"fetch next from mycursor into @dbName",
              u"while @@FETCH_STATUS = 0 begin",
              u"set @strSQL1 = N'select @logName1 = name from ' + " + std::u16string(DelimitedName) +
                  u" + N'.sys.database_files where file_id = 2'",
              u"set @ParmDefinition = N'@logName1 nvarchar(255) output'",
              u"set @logName = NULL",
              u"exec sp_executesql @strSQL1, @ParmDefinition, @logName1 = @logName output",
              u"if @logName is null raiserror (" + std::u16string(LogFileNotFound) + u", 16, 1, @dbName)",
              u"else begin",
              u"set @strSQL2 = " + MaintenanceStatements(),
              u"exec (@strSQL2)",
              u"end",
              u"fetch next from mycursor into @dbName",
              u"end",
              u"close mycursor",
              u"deallocate mycursor",
          },
          u" ");
  return aroundList(head, selectedDatabaseList, tail);
}

void runLogCleanup(dataaccess::Query& query, std::vector<CheckListItem> items) {
  query.clearSql();
  query.addSql(LogCleanupBatch(takeSelectedDatabaseList(items)));
  query.execSQL();
}

std::u16string cleanLogs(dataaccess::Query& query, std::vector<CheckListItem> items) {
  const std::vector<std::u16string> missing =
      namesNotFound(query, Batch::LogCleanup, std::move(items),
                    [&query](std::vector<CheckListItem> checked) { runLogCleanup(query, std::move(checked)); });
  return missing.empty() ? LogCleanupSucceeded : logsNotCleaned(missing.front(), missing.size());
}

}  // namespace maintenance
