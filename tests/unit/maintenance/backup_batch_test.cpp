#include "maintenance/backup.h"

#include "named_case.h"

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
  EXPECT_EQ(BackupBatch(QStringLiteral("N'sales',N'stock'"), QStringLiteral("D:\\SQLBAK"), maintenance::bkFull),
            QString::fromUtf16(FullOfSalesAndStock));
}

// Each kind changes the suffix in both compositions of the name and the one backup statement, nothing else.
struct KindCase : testsupport::NamedCase {
  TBackupKind kind;
  const char16_t* suffix;
  const char16_t* statement;
};

class BackupKinds : public testing::TestWithParam<KindCase> {};

TEST_P(BackupKinds, SuffixAndStatementOfTheKind) {
  const KindCase& c = GetParam();
  QString expected = QString::fromUtf16(FullOfSalesAndStock);
  expected.replace(QStringLiteral("N'_FULL.bak'"), QString::fromUtf16(c.suffix));
  expected.replace(QStringLiteral("backup database @dbname to disk = @fileName with init"),
                   QString::fromUtf16(c.statement));
  const QString batch = BackupBatch(QStringLiteral("N'sales',N'stock'"), QStringLiteral("D:\\SQLBAK"), c.kind);
  EXPECT_EQ(batch, expected);
  EXPECT_EQ(batch.count(QStringLiteral("backup ")), 1);
  EXPECT_EQ(batch.count(QString::fromUtf16(c.suffix)), 2);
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
  const QString list = QString::fromUtf16(c.list);
  const QString literal = QString::fromUtf16(c.folderLiteral);
  const QString assignment = QStringLiteral("set @fileName = ") + literal +
                             QStringLiteral(" + ") + QString::fromUtf16(NAME) +
                             QStringLiteral(" + ") + QString::fromUtf16(STAMP) +
                             QStringLiteral(" + N'_LOG.bak'");
  const QString expected =
      QStringLiteral("declare @fileName nvarchar(max) declare @dbname nvarchar(255) declare mycursor cursor local "
                     "scroll for select name from master..sysdatabases where name in (") +
      list +
      QStringLiteral(") order by name open mycursor fetch next from mycursor into @dbname "
                     "while @@FETCH_STATUS = 0 begin ") +
      assignment +
      QStringLiteral(" if HAS_PERMS_BY_NAME(N'msdb.dbo.backupmediafamily', N'OBJECT', N'SELECT') = 1 while exists "
                     "(select physical_device_name from msdb.dbo.backupmediafamily where physical_device_name = "
                     "@fileName) begin waitfor delay '00:00:01' ") +
      assignment +
      QStringLiteral(" end backup log @dbname to disk = @fileName with init fetch next from mycursor into @dbname "
                     "end close mycursor deallocate mycursor");
  const QString batch = BackupBatch(list, QString::fromUtf16(c.folder), maintenance::bkLog);
  EXPECT_EQ(batch, expected);
  EXPECT_FALSE(batch.contains(QLatin1Char('\n')) || batch.contains(QLatin1Char('\r')));
  EXPECT_FALSE(batch.contains(QLatin1Char(';')));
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
