// The statements that prove a backup, through FreeTDS's tsql as a client independent of the tool: what the
// stand-in answers and what msdb's history shows of it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "odbc_client.h"
#include "standin_server.h"
#include "tsql_client.h"

namespace verifystatements {
namespace {

using testsupport::StandinServer;
using testsupport::runTsql;

void expectIn(const std::string& out, const std::string& part) {
  EXPECT_NE(out.find(part), std::string::npos) << part << "\nin:\n" << out;
}

void damage(const std::filesystem::path& file) {
  std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
  bytes.seekp(static_cast<std::streamoff>(std::filesystem::file_size(file) / 2));
  bytes.put('#');
}

class VerifyStatements : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(server.stateDir() / "disks" / "D" / "SQLBAK");
    testsupport::OdbcClient(server.odbcConnectionString())
        .run("create database shop "
             "backup database shop to disk = N'D:\\SQLBAK\\shop_full.bak' with init, checksum "
             "backup log shop to disk = N'D:\\SQLBAK\\shop_log.bak' with init "
             "backup log shop to disk = N'D:\\SQLBAK\\shop_log.bak'");
  }
  std::filesystem::path disk(const std::string& name) const {
    return server.stateDir() / "disks" / "D" / "SQLBAK" / name;
  }
  StandinServer server;
};

TEST_F(VerifyStatements, HistoryAndTheReadingStatements) {
  const std::string out = runTsql(
      server,
      "select type, position, has_backup_checksums from msdb.dbo.backupset order by backup_set_id\ngo\n"
      "select logical_name, file_type from msdb.dbo.backupfile where backup_set_id = 1 order by file_number\ngo\n"
      "restore filelistonly from disk = N'D:\\SQLBAK\\shop_full.bak'\ngo\n"
      "restore labelonly from disk = N'D:\\SQLBAK\\shop_log.bak'\ngo\n"
      "restore verifyonly from disk = N'D:\\SQLBAK\\shop_full.bak' with checksum\ngo\n"
      "restore verifyonly from disk = N'D:\\SQLBAK\\shop_log.bak' with file = 2, checksum");
  expectIn(out, "D\t1\t1\nL\t1\t0\nL\t2\t0\n");
  expectIn(out, "shop\tD\nshop_log\tL\n");
  expectIn(out, "shop\tC:\\Program Files\\Microsoft SQL Server\\MSSQL15.MSSQLSERVER\\MSSQL\\DATA\\shop.mdf\tD\tPRIMARY");
  expectIn(out, "Microsoft SQL Server");
  expectIn(out, "The backup set on file 1 is valid.");
  expectIn(out, "Msg 3187 (severity 16, state 1)");
  expectIn(out, "RESTORE WITH CHECKSUM cannot be specified because the backup set does not contain checksum");
  expectIn(out, "VERIFY DATABASE is terminating abnormally.");
}

// A changed byte: 3189 where the set has a checksum, 3241 where it has none; the other sets of the file still read.
TEST_F(VerifyStatements, DamagedSetsAreRefusedAsTheServerRefusesThem) {
  damage(disk("shop_full.bak"));
  const std::string full = runTsql(server, "restore verifyonly from disk = N'D:\\SQLBAK\\shop_full.bak'");
  expectIn(full, "Msg 3189 (severity 16, state 1)");
  expectIn(full, "Damage to the backup set was detected.");
  damage(disk("shop_log.bak"));
  const std::string log = runTsql(server, "restore verifyonly from disk = N'D:\\SQLBAK\\shop_log.bak' with file = 1");
  expectIn(log, "Msg 3241");
}

// STANDBY leaves the database readable between log restores, restorehistory keeps each, CHECKDB finds a damaged
// page.
TEST_F(VerifyStatements, StandbyRestoreHistoryAndCheckdb) {
  const std::string out = runTsql(
      server,
      "restore database copy from disk = N'D:\\SQLBAK\\shop_full.bak' with standby = N'D:\\SQLBAK\\undo.dat', "
      "move N'shop' to N'D:\\SQLBAK\\copy.mdf', move N'shop_log' to N'D:\\SQLBAK\\copy.ldf'\ngo\n"
      "select state_desc, is_read_only from sys.databases where name = 'copy'\ngo\n"
      "restore log copy from disk = N'D:\\SQLBAK\\shop_log.bak' with file = 1, standby = N'D:\\SQLBAK\\undo.dat'\ngo\n"
      "restore log copy from disk = N'D:\\SQLBAK\\shop_log.bak' with file = 2, recovery\ngo\n"
      "select destination_database_name, backup_set_id, restore_type, recovery from msdb.dbo.restorehistory\ngo\n"
      "dbcc checkdb(copy) with no_infomsgs\ngo\n"
      "dbcc standin_damagepage(copy, 94)\ngo\n"
      "dbcc checkdb(copy) with no_infomsgs");
  expectIn(out, "ONLINE\t1\n");
  expectIn(out, "copy\t1\tD\t0\ncopy\t2\tL\t0\ncopy\t3\tL\t1\n");
  expectIn(out, "Msg 8928 (severity 16, state 1)");
  expectIn(out, "Page (1:94) could not be processed.");
  expectIn(out, "Msg 8939 (severity 16, state 98)");
  expectIn(out, "CHECKDB found 0 allocation errors and 2 consistency errors in database 'copy'.");
  expectIn(out, "repair_allow_data_loss is the minimum repair level for the errors found by DBCC CHECKDB (copy).");
  EXPECT_TRUE(std::filesystem::exists(disk("undo.dat")));
}

}  // namespace
}  // namespace verifystatements
