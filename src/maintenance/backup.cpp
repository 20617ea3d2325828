#include "maintenance/backup.h"

#include "dataaccess/query.h"
#include "maintenance/names_not_found.h"
#include "text/strings.h"

namespace maintenance {
namespace {

// The file name of the current database: folder, name, the server's time as 14 digits, suffix. The time is read
// anew wherever the name is composed.
std::u16string fileNameAssignment(std::u16string_view folderLiteral, TBackupKind kind) {
  return u"set @fileName = " + std::u16string(folderLiteral) + u" + " + fileNamePart(u"@dbname") +
         u" + REPLACE(REPLACE(REPLACE(CONVERT(varchar, GETDATE(), 120), '-', ''), ' ', ''), ':', '') + " +
         unicodeLiteral(backupSuffix(kind));
}

}  // namespace

std::u16string fileNamePart(std::u16string_view name) {
  // REPLACE, nested, rather than TRANSLATE, which SQL Server has only since 2017.
  std::u16string expression(name);
  for (const char16_t c : FileNameForbidden)
    expression = text::format(u"REPLACE(%1, N'%2', N'_')", {expression, std::u16string_view(&c, 1)});
  return expression;
}

std::u16string backupSuffix(TBackupKind kind) {
  switch (kind) {
    case bkFull: return u"_FULL.bak";
    case bkDifferential: return u"_DIFF.bak";
    case bkLog: return u"_LOG.bak";
  }
  return {};
}

std::u16string backupStatement(TBackupKind kind) {
  switch (kind) {
    case bkFull: return u"backup database @dbname to disk = @fileName with init";
    case bkDifferential: return u"backup database @dbname to disk = @fileName with init, differential";
    case bkLog: return u"backup log @dbname to disk = @fileName with init";
  }
  return {};
}

std::u16string BackupBatch(std::u16string_view selectedDatabaseList, std::u16string_view folder, TBackupKind kind) {
  const std::u16string fileName = fileNameAssignment(unicodeLiteral(std::u16string(folder) + u'\\'), kind);
  // The cursor is LOCAL so that it goes with the batch however the batch ends: a global one that a time-out left
  // behind would refuse the next click's DECLARE and let its OPEN and FETCH walk the old list.
  // WITH INIT replaces whatever backup a file holds, so a name composed twice within one second (two clicks, two
  // copies of the tool) would cost the earlier backup. The history check is guarded on its own, in a statement
  // before the one that reads the history, because the server checks the rights on everything a statement reads:
  // a backup operator who may not read msdb's history then backs up without the check instead of being refused.
  const std::u16string_view head =
      u"declare @fileName nvarchar(max) declare @dbname nvarchar(255) "
      u"declare mycursor cursor local scroll for select name from master..sysdatabases where name in (";
  const std::vector<std::u16string> walk{
      u"open mycursor",
      u"fetch next from mycursor into @dbname",
      u"while @@FETCH_STATUS = 0 begin",
      fileName,
      u"if HAS_PERMS_BY_NAME(N'msdb.dbo.backupmediafamily', N'OBJECT', N'SELECT') = 1",
      u"while exists (select physical_device_name from msdb.dbo.backupmediafamily "
      u"where physical_device_name = @fileName) begin",
      u"waitfor delay '00:00:01'",
      fileName,
      u"end",
      backupStatement(kind),
      u"fetch next from mycursor into @dbname",
      u"end",
      u"close mycursor",
      u"deallocate mycursor",
  };
  const std::u16string tail = u") order by name " + text::join(walk, u" ");
  return aroundList(head, selectedDatabaseList, tail);
}

void runBackup(dataaccess::Query& query, std::vector<CheckListItem> items, std::u16string_view folder,
               TBackupKind kind) {
  query.clearSql();
  query.addSql(BackupBatch(takeSelectedDatabaseList(items), folder, kind));
  query.execSQL();
}

std::u16string backUp(dataaccess::Query& query, std::vector<CheckListItem> items, std::u16string_view folder,
                      TBackupKind kind) {
  const std::vector<std::u16string> missing =
      namesNotFound(query, Batch::Backup, std::move(items), [&](std::vector<CheckListItem> checked) {
        runBackup(query, std::move(checked), folder, kind);
      });
  return missing.empty() ? BackupSucceeded : notBackedUp(missing.front(), missing.size());
}

}  // namespace maintenance
