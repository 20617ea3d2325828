// The engine through the real stand-in program and the FreeTDS ODBC driver: the batches and replies a
// maintenance tool meets.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>

#include "odbc_client.h"
#include "standin_server.h"
#include "tsql_client.h"

namespace standintsql {
namespace {

using testsupport::OdbcClient;
using testsupport::Rows;
using testsupport::StandinOptions;
using testsupport::StandinServer;
using testsupport::runTsql;
using Strings = std::vector<std::string>;

StandinOptions demo(std::string clock = {}, std::vector<std::string> delays = {}) {
  StandinOptions o;
  o.seedDemo = true;
  o.clock = std::move(clock);
  o.delays = std::move(delays);
  return o;
}

std::string errorOf(OdbcClient& client, const std::string& batch) {
  try {
    client.run(batch);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

TEST(StandinTsql, TsqlSeesTheListAndTheSyntaxError) {
  StandinServer server(demo());
  std::string list = runTsql(server, "select name from master..sysdatabases order by name");
  EXPECT_NE(list.find("archive_simple\ninventory\nmaster\nmodel\nmsdb\nO'Neil\nSales\nStock [2024]\ntempdb\n销售数据\n"),
            std::string::npos)
      << list;
  std::string error = runTsql(server, "select name from master..sysdatabases where name in () order by name");
  EXPECT_NE(error.find("Msg 102 (severity 15, state 1)"), std::string::npos) << error;
  EXPECT_NE(error.find("Incorrect syntax near ')'."), std::string::npos) << error;
}

TEST(StandinTsql, LoginsAndTheDatabaseListInCollationOrder) {
  StandinServer server(demo());
  EXPECT_THROW(OdbcClient(server.odbcConnectionString("sa", "wrong")), std::runtime_error);
  OdbcClient sa(server.odbcConnectionString());
  sa.run("create database apple create database Banana create database cherry");
  Rows rows = sa.rows("select name from master..sysdatabases where name in ('cherry','apple','Banana','gone') order by name");
  EXPECT_EQ(rows, (Rows{{"apple"}, {"Banana"}, {"cherry"}}));
  sa.run("create login viewer with password = 'Viewer-1'");
  OdbcClient viewer(server.odbcConnectionString("viewer", "Viewer-1"));
  EXPECT_EQ(viewer.scalar("select count(*) from sys.databases"), "13");
  EXPECT_NE(errorOf(viewer, "alter database Sales set recovery simple").find("User does not have permission to alter database 'Sales'"),
            std::string::npos);
}

TEST(StandinTsql, EmptyInListIsASyntaxErrorAndNothingRuns) {
  StandinServer server(demo());
  OdbcClient sa(server.odbcConnectionString());
  std::string error = errorOf(sa, "create database Ran select name from master..sysdatabases where name in () order by name");
  EXPECT_NE(error.find("Incorrect syntax near ')'."), std::string::npos) << error;
  EXPECT_EQ(sa.scalar("select count(*) from sys.databases where name = 'Ran'"), "0");
}

// Batches any client may send to break the server: each gets SQL Server's error with its number, the connection
// goes on, and the server still takes new ones.
TEST(StandinTsql, HostileBatchesGetSqlServersErrorsAndTheServerGoesOn) {
  StandinServer server;
  OdbcClient sa(server.odbcConnectionString());
  const struct {
    const char* name;
    std::string batch;
    std::string error;
  } cases[] = {
      {"nested too deeply", "select " + std::string(5000, '(') + "1" + std::string(5000, ')'),
       " 191 Some part of your SQL statement is nested too deeply."},
      {"a length out of range", "declare @v varchar(99999999999999999999)",
       " 1007 The number '99999999999999999999' is out of the range for numeric representation"},
      {"a file size out of range",
       "create database Big on (name = Big, filename = 'C:\\big.mdf', size = 9999999999999999MB)",
       " 1842 The file size, max size cannot be greater than 2147483647 in units of a page size."},
      {"an unterminated text", "select 'abc", " 105 Unclosed quotation mark after the character string 'abc'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = errorOf(sa, c.batch);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(sa.scalar("select 1"), "1");
    EXPECT_EQ(OdbcClient(server.odbcConnectionString()).scalar("select 2"), "2");
  }
  EXPECT_EQ(sa.scalar("select count(*) from sys.databases where name = 'Big'"), "0");
}

TEST(StandinTsql, LaterErrorSurfacesBetweenTheResultsAroundIt) {
  StandinServer server(demo());
  OdbcClient walker(server.odbcConnectionString());
  auto steps = walker.walk("select 1 as a backup log archive_simple to disk = 'D:\\SQLBAK\\x.trn' select 2 as b");
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps[0].rows, (Rows{{"1"}}));
  EXPECT_EQ(steps[1].rc, SQL_ERROR);
  ASSERT_EQ(steps[1].diagnostics.size(), 2u);
  EXPECT_EQ(steps[1].diagnostics[0].rfind("42000 4208 The statement BACKUP LOG is not allowed", 0), 0u)
      << steps[1].diagnostics[0];
  EXPECT_EQ(steps[1].diagnostics[1], "42000 3013 BACKUP LOG is terminating abnormally.");
  EXPECT_EQ(steps.back().rows, (Rows{{"2"}}));
}

TEST(StandinTsql, CleanupWalkShrinksLogsAndKeepsTheContext) {
  StandinServer server(demo());
  OdbcClient sa(server.odbcConnectionString());
  auto logSize = [&](const std::string& db) {
    return std::stoll(sa.scalar("select size from sys.master_files where database_id = db_id(N'" + db +
                                "') and file_id = 2"));
  };
  int64_t before = logSize("Sales");
  sa.run(
      "declare @log varchar(255), @db varchar(255), @q nvarchar(555), @work nvarchar(max), @p nvarchar(500) "
      "declare c scroll cursor for select name from master..sysdatabases where name in ('Sales','O''Neil') order by name "
      "open c fetch next from c into @db "
      "while @@fetch_status = 0 begin "
      "set @q = N'select @l = name from ' + quotename(@db) + N'.sys.database_files where file_id = 2' "
      "set @p = N'@l varchar(255) output' "
      "exec sp_executesql @q, @p, @l = @log output "
      "set @work = N'alter database ' + quotename(@db) + N' set recovery simple use ' + quotename(@db) + "
      "N' dbcc shrinkfile (N''' + replace(@log, '''', '''''') + N''', 11, truncateonly) alter database ' + "
      "quotename(@db) + N' set recovery full' "
      "exec (@work) fetch next from c into @db end close c deallocate c");
  EXPECT_GT(before, 10000);
  EXPECT_EQ(logSize("Sales"), 64);
  EXPECT_EQ(logSize("O''Neil"), 64);
  EXPECT_EQ(sa.scalar("select db_name()"), "master");
  EXPECT_EQ(sa.scalar("select recovery_model_desc from sys.databases where name = 'Sales'"), "FULL");
}

TEST(StandinTsql, TextTypesCutAndNarrowThroughTheWire) {
  StandinServer server(demo());
  OdbcClient sa(server.odbcConnectionString());
  EXPECT_EQ(sa.scalar("declare @v varchar(255) set @v = N'销售数据' select @v"), "????");
  EXPECT_EQ(sa.scalar("declare @n nvarchar(255) select @n = name from sys.databases where name = N'销售数据' select @n"),
            "销售数据");
  EXPECT_EQ(sa.scalar("declare @s nvarchar(555) set @s = replace(space(1000), ' ', N'x') select len(@s)"), "555");
}

TEST(StandinTsql, BackupFileCarriesTheClockTime) {
  StandinServer server(demo("2017-11-23 14:05:09"));
  OdbcClient sa(server.odbcConnectionString());
  sa.run(
      "declare @f nvarchar(max) set @f = N'D:\\SQLBAK\\' + N'Sales' + replace(replace(replace(convert(varchar, "
      "getdate(), 120), '-', ''), ' ', ''), ':', '') + N'_FULL.bak' backup database Sales to disk = @f with init");
  std::string device = sa.scalar("select physical_device_name from msdb.dbo.backupmediafamily");
  EXPECT_EQ(device.rfind("D:\\SQLBAK\\Sales201711231405", 0), 0u) << device;
  auto file = server.stateDir() / "disks" / "D" / "SQLBAK" / device.substr(10);
  EXPECT_TRUE(std::filesystem::exists(file)) << file;
  std::string outside = errorOf(sa, "backup database Sales to disk = 'D:\\..\\..\\escape.bak'");
  EXPECT_NE(outside.find("Operating system error 3(The system cannot find the path specified.)"), std::string::npos)
      << outside;
}

TEST(StandinTsql, TimeOutCancelsADelayedBackupAndLeavesTheRestUndone) {
  StandinServer server(demo({}, {"backup=5"}));
  OdbcClient walker(server.odbcConnectionString());
  auto start = std::chrono::steady_clock::now();
  auto steps = walker.walk(
      "backup database Sales to disk = 'D:\\SQLBAK\\a.bak' backup database inventory to disk = 'D:\\SQLBAK\\b.bak'", 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps[0].rc, SQL_ERROR);
  std::string all;
  for (const auto& s : steps)
    for (const auto& d : s.diagnostics) all += d + "\n";
  EXPECT_NE(all.find("HYT00"), std::string::npos) << all;
  auto again = walker.walk("select count(*) from msdb.dbo.backupset");
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.back().rows, (Rows{{"0"}})) << "the connection is usable and nothing was backed up";
  EXPECT_FALSE(std::filesystem::exists(server.stateDir() / "disks" / "D" / "SQLBAK" / "a.bak"));
}

TEST(StandinTsql, TwoConnectionsRunAtOnce) {
  StandinServer server(demo());
  auto slow = std::async(std::launch::async, [&] {
    OdbcClient first(server.odbcConnectionString());
    return first.rows("waitfor delay '00:00:02' select 'slow'");
  });
  ASSERT_TRUE(server.waitForBatch("waitfor delay '00:00:02' select 'slow'")) << "the slow batch never reached the server";
  OdbcClient second(server.odbcConnectionString());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(second.scalar("select 'quick'"), "quick");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the second waited for the first";
  EXPECT_EQ(slow.get(), (Rows{{"slow"}}));
}

// A few databases the tool cannot work on, through FreeTDS's own client, an independent one: each refusal with
// SQL Server's number, severity and state; RESTORE's answers as that client shows them.
TEST(StandinTsql, DatabasesInOtherStatesAndRestoreAnswerAsSqlServerDoes) {
  StandinServer server(demo());
  OdbcClient sa(server.odbcConnectionString());
  sa.run("alter database inventory set offline backup database Sales to disk = 'D:\\SQLBAK\\s.bak' with init "
         "restore database Restored from disk = 'D:\\SQLBAK\\s.bak' with norecovery, "
         "move 'Sales' to 'D:\\r.mdf', move 'Sales_log' to 'D:\\r.ldf' "
         "create database Snap on (name = Sales, filename = 'D:\\snap.ss') as snapshot of Sales");
  const std::pair<const char*, Strings> cases[] = {
      {"use inventory",
       {"Msg 942 (severity 14, state 4)", "Database 'inventory' cannot be opened because it is offline."}},
      {"use Restored",
       {"Msg 927 (severity 14, state 2)", "Database 'Restored' cannot be opened. It is in the middle of a restore."}},
      {"alter database Restored set recovery simple with no_wait",
       {"Msg 5052 (severity 16, state 1)", "Msg 5069 (severity 16, state 1)"}},
      {"backup database Snap to disk = 'D:\\SQLBAK\\x.bak'",
       {"Msg 3002 (severity 16, state 1)", "Cannot BACKUP or RESTORE a database snapshot.",
        "Msg 3013 (severity 16, state 1)", "BACKUP DATABASE is terminating abnormally."}},
      {"restore log Restored from disk = 'D:\\SQLBAK\\s.bak'",
       {"Msg 3135 (severity 16, state 2)", "was created by BACKUP DATABASE",
        "RESTORE LOG is terminating abnormally."}},
      {"restore headeronly from disk = 'D:\\SQLBAK\\s.bak'",
       {"BackupName\tBackupDescription\tBackupType", "FirstLSN\tLastLSN\tCheckpointLSN\tDatabaseBackupLSN"}},
      {"restore database Restored with recovery select state_desc from sys.databases where name = 'Restored'",
       {"ONLINE"}},
  };
  for (const auto& [script, expected] : cases) {
    const std::string out = runTsql(server, script);
    for (const auto& part : expected) EXPECT_NE(out.find(part), std::string::npos) << script << "\n" << out;
  }
}

TEST(StandinTsql, StateIsKeptAcrossARestart) {
  StandinServer server(demo());
  {
    OdbcClient sa(server.odbcConnectionString());
    sa.run("create database Survivor alter database Survivor set recovery simple");
  }
  server.restart();
  OdbcClient sa(server.odbcConnectionString());
  EXPECT_EQ(sa.scalar("select recovery_model_desc from sys.databases where name = 'Survivor'"), "SIMPLE");
}

}  // namespace
}  // namespace standintsql
