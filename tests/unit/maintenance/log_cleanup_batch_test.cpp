#include "maintenance/log_cleanup.h"

#include "named_case.h"

#include <gtest/gtest.h>

using maintenance::LogCleanupBatch;

namespace {

// The batch written out by hand, around the IN list.
const char16_t* const Head =
    u"declare @logName nvarchar(255) declare @dbName nvarchar(255) declare @strSQL1 NVARCHAR(555) "
    u"declare @strSQL2 nvarchar(max) declare @ParmDefinition nvarchar(500) "
    u"declare mycursor cursor local scroll for select name from master..sysdatabases where name in (";
const char16_t* const Tail =
    u") order by name open mycursor fetch next from mycursor into @dbName "
    u"while @@FETCH_STATUS = 0 begin "
    u"set @strSQL1 = N'select @logName1 = name from ' + N'[' + REPLACE(@dbName, N']', N']]') + N']' + "
    u"N'.sys.database_files where file_id = 2' "
    u"set @ParmDefinition = N'@logName1 nvarchar(255) output' "
    u"set @logName = NULL "
    u"exec sp_executesql @strSQL1, @ParmDefinition, @logName1 = @logName output "
    u"if @logName is null raiserror (N'The log file of database ''%s'' could not be found.', 16, 1, @dbName) "
    u"else begin "
    u"set @strSQL2 = N'ALTER DATABASE ' + N'[' + REPLACE(@dbName, N']', N']]') + N']' + "
    u"N' SET RECOVERY SIMPLE WITH NO_WAIT ALTER DATABASE ' + N'[' + REPLACE(@dbName, N']', N']]') + N']' + "
    u"N' SET RECOVERY SIMPLE USE ' + N'[' + REPLACE(@dbName, N']', N']]') + N']' + "
    u"N' DBCC SHRINKFILE (' + N'N''' + REPLACE(@logName, N'''', N'''''') + N'''' + "
    u"N', 11, TRUNCATEONLY) ALTER DATABASE ' + N'[' + REPLACE(@dbName, N']', N']]') + N']' + "
    u"N' SET RECOVERY FULL WITH NO_WAIT ALTER DATABASE ' + N'[' + REPLACE(@dbName, N']', N']]') + N']' + "
    u"N' SET RECOVERY FULL' "
    u"exec (@strSQL2) end fetch next from mycursor into @dbName end close mycursor deallocate mycursor";

struct Case : testsupport::NamedCase {
  const char16_t* list;
};

class LogCleanupBatchTest : public testing::TestWithParam<Case> {};

TEST_P(LogCleanupBatchTest, WrapsTheListInTheCursorWalk) {
  const std::u16string list = GetParam().list;
  const std::u16string batch = LogCleanupBatch(list);
  EXPECT_EQ(batch, Head + list + Tail);
  EXPECT_EQ(batch.find_first_of(u"\n\r"), batch.npos);
  EXPECT_EQ(batch.find(u';'), batch.npos);
  // ODBC drivers rewrite {…} escapes before sending; a maintenance batch must hold none.
  EXPECT_EQ(batch.find(u'{'), batch.npos);
}

const Case Cases[] = {
    {"empty_list", u""},
    {"one_name", u"N'sales'"},
    {"quote_and_bracket", u"N'O''Neil',N'[x]]y'"},
    {"chinese", u"N'销售库',N'库存'"},
};

INSTANTIATE_TEST_SUITE_P(Lists, LogCleanupBatchTest, testing::ValuesIn(Cases), testsupport::caseName);

}  // namespace
