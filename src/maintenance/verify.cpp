#include "maintenance/verify.h"

#include "dataaccess/query.h"
#include "text/strings.h"

namespace maintenance {
namespace {

using Steps = std::vector<std::u16string>;

std::u16string literal(std::u16string_view text) { return unicodeLiteral(text); }

// Reads the history's row of @setId: where its file is, its place there, whether it has checksums, and prints
// the backup's line. Only the first family of a set's media is read: the tool's backups have one file each.
Steps readSet() {
  return {u"select @mediaId = media_set_id, @position = position, @checksums = has_backup_checksums, "
          u"@kind = type, @finish = backup_finish_date from msdb.dbo.backupset where backup_set_id = @setId",
          u"set @device = null",
          u"select top 1 @device = physical_device_name from msdb.dbo.backupmediafamily "
          u"where media_set_id = @mediaId order by family_sequence_number",
          u"print " + literal(verifylines::BackupFile) +
              u" + @kind + N' ' + convert(nvarchar(30), @finish, 121) + N' ' + convert(nvarchar(10), @position) + "
              u"N' ' + isnull(@device, N'')"};
}

// VERIFYONLY of the set read: WITH CHECKSUM asks for checksums that a set written without them lacks.
Steps verifySet() {
  return {u"if @checksums = 1 restore verifyonly from disk = @device with file = @position, checksum "
          u"else restore verifyonly from disk = @device with file = @position"};
}

// The log backups after @prevId, in the order of their LSNs, each with steps: the next one is the first whose
// last LSN lies beyond the chain's end, and it must begin no later than that end, or the chain is broken (@broken).
// The LSNs are compared inside the history's own queries, never held in a variable: they are numeric(25,0) there.
// Copy-only log backups stand outside the chain.
Steps walkLogs(const Steps& steps) {
  Steps walk{u"set @broken = 0", u"while 1 = 1 begin", u"set @setId = null",
             u"select top 1 @setId = backup_set_id from msdb.dbo.backupset where database_name = @dbname "
             u"and type = 'L' and is_copy_only = 0 and last_lsn > "
             u"(select last_lsn from msdb.dbo.backupset where backup_set_id = @prevId) order by last_lsn",
             u"if @setId is null break",
             u"if exists (select backup_set_id from msdb.dbo.backupset where backup_set_id = @setId and first_lsn > "
             u"(select last_lsn from msdb.dbo.backupset where backup_set_id = @prevId)) begin set @broken = 1 break end"};
  walk.insert(walk.end(), steps.begin(), steps.end());
  walk.insert(walk.end(), {u"set @prevId = @setId", u"end"});
  return walk;
}

Steps joined(std::initializer_list<Steps> parts) {
  Steps all;
  for (const Steps& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::u16string ReportBroken = u"if @broken = 1 print " + literal(verifylines::ChainBroken);

// Every backup of the chain verified where it lies; a broken chain after the backups before the break.
Steps verifyChain() {
  return joined({{u"set @setId = @fullId"}, readSet(), verifySet(),
                 {u"if @diffId is not null begin", u"set @setId = @diffId"}, readSet(), verifySet(), {u"end"},
                 {u"set @prevId = isnull(@diffId, @fullId)"}, walkLogs(joined({readSet(), verifySet()})),
                 {ReportBroken}});
}

// The full backup's RESTORE, composed with one MOVE for each file the history's backupfile names, each into the
// folder as the scratch database's name, the file's number and .mdf or .ldf. Every name goes into the dynamic text
// with its quotes doubled; the file and its position are parameters.
Steps restoreFull(std::u16string_view folder) {
  const std::u16string folderLiteral = literal(std::u16string(folder) + u'\\');
  return joined(
      {{u"set @setId = @fullId"}, readSet(),
       {u"set @sql = N'restore database ' + quotename(@scratch) + "
        u"N' from disk = @device with file = @position, norecovery'",
        u"set @fileNumber = -1", u"while 1 = 1 begin", u"set @logical = null",
        u"select top 1 @fileNumber = file_number, @logical = logical_name, @fileType = file_type "
        u"from msdb.dbo.backupfile where backup_set_id = @fullId and file_number > @fileNumber order by file_number",
        u"if @logical is null break",
        u"set @sql = @sql + N', move N''' + replace(@logical, N'''', N'''''') + N''' to N''' + replace(" +
            folderLiteral +
            u" + @scratch + N'_' + convert(nvarchar(20), @fileNumber) + "
            u"case when @fileType = 'L' then N'.ldf' else N'.mdf' end, N'''', N'''''') + N''''",
        u"end",
        u"exec sp_executesql @sql, N'@device nvarchar(260), @position int', @device, @position",
        u"if @@ERROR <> 0 set @ok = 0"}});
}

// The whole chain restored, recovered and checked, each step only after the one before it succeeded; the scratch
// database dropped whatever happened, once it is there.
Steps restoreTest(std::u16string_view folder) {
  const Steps restoreDifferential =
      joined({{u"if @ok = 1 and @diffId is not null begin", u"set @setId = @diffId"}, readSet(),
              {u"restore database @scratch from disk = @device with file = @position, norecovery",
               u"if @@ERROR <> 0 set @ok = 0", u"end"}});
  const Steps restoreLogs = joined(
      {{u"if @ok = 1 begin", u"set @prevId = isnull(@diffId, @fullId)"},
       walkLogs(joined({readSet(),
                        {u"restore log @scratch from disk = @device with file = @position, norecovery",
                         u"if @@ERROR <> 0 begin set @ok = 0 break end"}})),
       {u"end"}});
  return joined(
      {{u"set @prevId = isnull(@diffId, @fullId)"}, walkLogs({}),
       {ReportBroken, u"else begin",
        u"set @scratch = " + literal(ScratchPrefix) + u" + convert(nvarchar(10), db_id(@dbname))",
        u"if db_id(@scratch) is not null print " + literal(verifylines::ScratchExists) + u" + @scratch + " +
            literal(verifylines::ScratchExistsClosing),
        u"else begin", u"set @ok = 1"},
       restoreFull(folder), restoreDifferential, restoreLogs,
       {u"if @ok = 1 begin restore database @scratch with recovery if @@ERROR <> 0 set @ok = 0 end",
        u"if @ok = 1 dbcc checkdb(@scratch) with no_infomsgs",
        u"if db_id(@scratch) is not null begin set @sql = N'drop database ' + quotename(@scratch) exec (@sql) end",
        u"print " + literal(verifylines::ScratchDropped), u"end", u"end"}});
}

}  // namespace

std::u16string VerifyBatch(std::u16string_view selectedDatabaseList, std::optional<std::u16string_view> restoreFolder) {
  // The cursor is LOCAL for the reason the backup batch's is: it goes with the batch however the batch ends.
  std::u16string head =
      u"declare @dbname nvarchar(255) declare @fullId int declare @diffId int declare @setId int declare @prevId int "
      u"declare @mediaId int declare @position int declare @checksums bit declare @kind char(1) "
      u"declare @finish datetime declare @device nvarchar(260) declare @broken bit ";
  if (restoreFolder)
    head += u"declare @scratch nvarchar(128) declare @ok bit declare @sql nvarchar(max) declare @fileNumber bigint "
            u"declare @logical nvarchar(128) declare @fileType char(1) ";
  head += u"print " + literal(verifylines::ServerClock) +
          u" + convert(nvarchar(30), getdate(), 121) "
          u"declare mycursor cursor local scroll for select name from master..sysdatabases where name in (";
  const Steps chain = restoreFolder ? restoreTest(*restoreFolder) : verifyChain();
  const Steps walk = joined(
      {{u"open mycursor", u"fetch next from mycursor into @dbname", u"while @@FETCH_STATUS = 0 begin",
        u"print " + literal(verifylines::DatabaseOpening) + u" + @dbname + " + literal(verifylines::DatabaseClosing),
        u"set @fullId = null",
        u"select top 1 @fullId = backup_set_id from msdb.dbo.backupset where database_name = @dbname "
        u"and type = 'D' order by backup_set_id desc",
        u"if @fullId is null print " + literal(verifylines::NoFullBackup), u"else begin", u"set @diffId = null",
        // A differential belongs to the full backup whose checkpoint it names as its base.
        u"select top 1 @diffId = backup_set_id from msdb.dbo.backupset where database_name = @dbname "
        u"and type = 'I' and backup_set_id > @fullId and database_backup_lsn = "
        u"(select checkpoint_lsn from msdb.dbo.backupset where backup_set_id = @fullId) order by backup_set_id desc"},
       chain,
       {u"end", u"fetch next from mycursor into @dbname", u"end", u"close mycursor", u"deallocate mycursor",
        u"print " + literal(verifylines::Ended)}});
  return aroundList(head, selectedDatabaseList, u") order by name " + text::join(walk, u" "));
}

void verifyBackups(dataaccess::Query& query, std::vector<CheckListItem> items,
                   std::optional<std::u16string_view> restoreFolder) {
  query.clearSql();
  query.addSql(VerifyBatch(takeSelectedDatabaseList(items), restoreFolder));
  query.execSQL();
}

}  // namespace maintenance
