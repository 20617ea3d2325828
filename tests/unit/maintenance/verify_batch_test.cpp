#include "maintenance/verify.h"

#include <gtest/gtest.h>

using maintenance::VerifyBatch;

namespace {

size_t count(const std::u16string& text, std::u16string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The verify of one database: the declarations, the clock, the cursor over the list, the chain read from msdb and
// each backup verified, written out by hand.
const char16_t* const VerifyOfSales =
    u"declare @dbname nvarchar(255) declare @fullId int declare @diffId int declare @setId int declare @prevId int "
    u"declare @mediaId int declare @position int declare @checksums bit declare @kind char(1) "
    u"declare @finish datetime declare @device nvarchar(260) declare @broken bit "
    u"print N'Server clock: ' + convert(nvarchar(30), getdate(), 121) "
    u"declare mycursor cursor local scroll for select name from master..sysdatabases where name in (N'sales') "
    u"order by name open mycursor fetch next from mycursor into @dbname while @@FETCH_STATUS = 0 begin "
    u"print N'Verifying the backups of database ''' + @dbname + N'''.' set @fullId = null "
    u"select top 1 @fullId = backup_set_id from msdb.dbo.backupset where database_name = @dbname and type = 'D' "
    u"order by backup_set_id desc "
    u"if @fullId is null print N'The server''s backup history holds no full backup of the database.' else begin "
    u"set @diffId = null select top 1 @diffId = backup_set_id from msdb.dbo.backupset where database_name = @dbname "
    u"and type = 'I' and backup_set_id > @fullId and database_backup_lsn = "
    u"(select checkpoint_lsn from msdb.dbo.backupset where backup_set_id = @fullId) order by backup_set_id desc "
    u"set @setId = @fullId ";

// What reads a set and verifies it, as it stands for the full backup, the differential and each log backup.
const char16_t* const ReadAndVerify =
    u"select @mediaId = media_set_id, @position = position, @checksums = has_backup_checksums, @kind = type, "
    u"@finish = backup_finish_date from msdb.dbo.backupset where backup_set_id = @setId set @device = null "
    u"select top 1 @device = physical_device_name from msdb.dbo.backupmediafamily where media_set_id = @mediaId "
    u"order by family_sequence_number "
    u"print N'Backup file: ' + @kind + N' ' + convert(nvarchar(30), @finish, 121) + N' ' + "
    u"convert(nvarchar(10), @position) + N' ' + isnull(@device, N'') "
    u"if @checksums = 1 restore verifyonly from disk = @device with file = @position, checksum "
    u"else restore verifyonly from disk = @device with file = @position";

TEST(VerifyBatch, VerifiesEachBackupOfTheChainFromTheHistory) {
  const std::u16string batch = VerifyBatch(u"N'sales'", std::nullopt);
  EXPECT_EQ(batch.substr(0, std::u16string_view(VerifyOfSales).size()), VerifyOfSales);
  EXPECT_EQ(count(batch, ReadAndVerify), 3u);  // the full, the differential, each log
  EXPECT_NE(batch.find(u"if @setId is null break if exists (select backup_set_id from msdb.dbo.backupset where "
                       u"backup_set_id = @setId and first_lsn > (select last_lsn from msdb.dbo.backupset where "
                       u"backup_set_id = @prevId)) begin set @broken = 1 break end"),
            std::u16string::npos);
  EXPECT_TRUE(batch.ends_with(u"end fetch next from mycursor into @dbname end close mycursor deallocate mycursor "
                              u"print N'Verification ended.'"));
  EXPECT_EQ(batch.find(u"restore database"), std::u16string::npos);
  EXPECT_EQ(batch.find(u'\n'), std::u16string::npos);
}

// The folder of the restore test reaches the dynamic RESTORE only as a literal whose quotes are doubled again there;
// the logical names too, and the scratch database only through QUOTENAME.
TEST(VerifyBatch, TheRestoreTestQuotesEveryNameItPutsIntoTheDynamicRestore) {
  const std::u16string batch = VerifyBatch(u"N'sales'", u"E:\\it's ]here");
  EXPECT_NE(batch.find(u"set @sql = @sql + N', move N''' + replace(@logical, N'''', N'''''') + N''' to N''' + "
                       u"replace(N'E:\\it''s ]here\\' + @scratch + N'_' + convert(nvarchar(20), @fileNumber) + "
                       u"case when @fileType = 'L' then N'.ldf' else N'.mdf' end, N'''', N'''''') + N''''"),
            std::u16string::npos);
  EXPECT_NE(batch.find(u"set @sql = N'restore database ' + quotename(@scratch) + N' from disk = @device with file = "
                       u"@position, norecovery'"),
            std::u16string::npos);
  EXPECT_NE(batch.find(u"exec sp_executesql @sql, N'@device nvarchar(260), @position int', @device, @position"),
            std::u16string::npos);
  // Checked only once restored whole; dropped whatever came of it; nothing verified apart.
  EXPECT_NE(batch.find(u"if @ok = 1 dbcc checkdb(@scratch) with no_infomsgs if db_id(@scratch) is not null begin set "
                       u"@sql = N'drop database ' + quotename(@scratch) exec (@sql) end"),
            std::u16string::npos);
  EXPECT_EQ(batch.find(u"verifyonly"), std::u16string::npos);
  EXPECT_NE(batch.find(u"if db_id(@scratch) is not null print N'The scratch database ''' + @scratch + N''' exists "
                       u"already: nothing was restored.' else begin set @ok = 1"),
            std::u16string::npos);
}

}  // namespace
