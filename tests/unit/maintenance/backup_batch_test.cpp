#include "maintenance/backup.h"

#include "named_case.h"

#include "text/strings.h"

#include <gtest/gtest.h>

using maintenance::BackupBatch;
using maintenance::TBackupKind;

namespace {

// The time stamp expression, as it stands in each composition of the file name.
#define STAMP u"REPLACE(REPLACE(REPLACE(CONVERT(varchar, GETDATE(), 120), '-', ''), ' ', ''), ':', '')"
// The database name as the file name holds it: each of \ / : * ? " < > | becomes _, so that the file stays in
// the folder (the backup statement still names the database by @dbname itself).
#define NAME                                                                                                 \
  u"REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(@dbname, N'\\', N'_'), N'/', N'_'), " \
  u"N':', N'_'), N'*', N'_'), N'?', N'_'), N'\"', N'_'), N'<', N'_'), N'>', N'_'), N'|', N'_')"

// The full backup of sales and stock into D:\SQLBAK, written out by hand.
const char16_t* const FullOfSalesAndStock =
    u"declare @fileName nvarchar(max) declare @dbname nvarchar(255) "
    u"declare mycursor cursor local scroll for select name from master..sysdatabases where name in (N'sales',N'stock') "
    u"order by name open mycursor fetch next from mycursor into @dbname while @@FETCH_STATUS = 0 begin "
    u"set @fileName = N'D:\\SQLBAK\\' + " NAME u" + " STAMP u" + N'_FULL.bak' "
    u"if HAS_PERMS_BY_NAME(N'msdb.dbo.backupmediafamily', N'OBJECT', N'SELECT') = 1 "
    u"while exists (select physical_device_name from msdb.dbo.backupmediafamily "
    u"where physical_device_name = @fileName) begin waitfor delay '00:00:01' "
    u"set @fileName = N'D:\\SQLBAK\\' + " NAME u" + " STAMP u" + N'_FULL.bak' end "
    u"backup database @dbname to disk = @fileName with init "
    u"fetch next from mycursor into @dbname end close mycursor deallocate mycursor";

TEST(BackupBatch, FullBackupOfTheExampleIsTheWholeBatch) {
  EXPECT_EQ(BackupBatch(u"N'sales',N'stock'", u"D:\\SQLBAK", maintenance::bkFull), FullOfSalesAndStock);
}

// Each kind changes the suffix in both compositions of the name and the one backup statement, nothing else.
struct KindCase : testsupport::NamedCase {
  TBackupKind kind;
  const char16_t* suffix;
  const char16_t* statement;
};

class BackupKinds : public testing::TestWithParam<KindCase> {};

size_t occurrences(std::u16string_view text, std::u16string_view part) { return text::split(text, part).size() - 1; }

TEST_P(BackupKinds, SuffixAndStatementOfTheKind) {
  const KindCase& c = GetParam();
  std::u16string expected = text::replaceAll(FullOfSalesAndStock, u"N'_FULL.bak'", c.suffix);
  expected = text::replaceAll(expected, u"backup database @dbname to disk = @fileName with init", c.statement);
  const std::u16string batch = BackupBatch(u"N'sales',N'stock'", u"D:\\SQLBAK", c.kind);
  EXPECT_EQ(batch, expected);
  EXPECT_EQ(occurrences(batch, u"backup "), 1u);
  EXPECT_EQ(occurrences(batch, c.suffix), 2u);
}

const KindCase Kinds[] = {
    {"full", maintenance::bkFull, u"N'_FULL.bak'", u"backup database @dbname to disk = @fileName with init"},
    {"differential", maintenance::bkDifferential, u"N'_DIFF.bak'",
     u"backup database @dbname to disk = @fileName with init, differential"},
    {"log", maintenance::bkLog, u"N'_LOG.bak'", u"backup log @dbname to disk = @fileName with init"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, BackupKinds, testing::ValuesIn(Kinds), testsupport::caseName);

// The folder text stands untouched inside its literal, a quote doubled; the list stands verbatim in the IN
// predicate.
struct TextCase : testsupport::NamedCase {
  const char16_t* list;
  const char16_t* folder;
  const char16_t* folderLiteral;
};

class BackupTexts : public testing::TestWithParam<TextCase> {};

TEST_P(BackupTexts, FolderAndListStandAsGiven) {
  const TextCase& c = GetParam();
  const std::u16string list = c.list;
  const std::u16string assignment =
      u"set @fileName = " + std::u16string(c.folderLiteral) + u" + " NAME u" + " STAMP u" + N'_LOG.bak'";
  const std::u16string expected =
      u"declare @fileName nvarchar(max) declare @dbname nvarchar(255) declare mycursor cursor local "
      u"scroll for select name from master..sysdatabases where name in (" +
      list +
      u") order by name open mycursor fetch next from mycursor into @dbname "
      u"while @@FETCH_STATUS = 0 begin " +
      assignment +
      u" if HAS_PERMS_BY_NAME(N'msdb.dbo.backupmediafamily', N'OBJECT', N'SELECT') = 1 while exists "
      u"(select physical_device_name from msdb.dbo.backupmediafamily where physical_device_name = "
      u"@fileName) begin waitfor delay '00:00:01' " +
      assignment +
      u" end backup log @dbname to disk = @fileName with init fetch next from mycursor into @dbname "
      u"end close mycursor deallocate mycursor";
  const std::u16string batch = BackupBatch(list, c.folder, maintenance::bkLog);
  EXPECT_EQ(batch, expected);
  EXPECT_EQ(batch.find_first_of(u"\n\r"), batch.npos);
  EXPECT_EQ(batch.find(u';'), batch.npos);
}

const TextCase Texts[] = {
    {"empty_list", u"", u"D:\\SQLBAK", u"N'D:\\SQLBAK\\'"},
    {"drive_root_gives_two_backslashes", u"N'sales'", u"D:\\", u"N'D:\\\\'"},
    {"empty_folder_gives_a_leading_backslash", u"N'sales'", u"", u"N'\\'"},
    {"quote_doubled", u"N'O''Neil'", u"D:\\O'Neil's", u"N'D:\\O''Neil''s\\'"},
    {"blanks_kept_untrimmed", u"N'a b'", u" D:\\My Backups ", u"N' D:\\My Backups \\'"},
    {"chinese", u"N'销售库',N'库存'", u"D:\\备份", u"N'D:\\备份\\'"},
    {"linux_folder", u"N'sales'", u"/var/opt/mssql/backup", u"N'/var/opt/mssql/backup\\'"},
};

INSTANTIATE_TEST_SUITE_P(Texts, BackupTexts, testing::ValuesIn(Texts), testsupport::caseName);

}  // namespace
