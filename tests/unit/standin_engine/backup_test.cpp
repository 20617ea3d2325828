// BACKUP: files under the disk tree, the history in msdb, the log chain and SQL Server's refusals.

#include <sys/stat.h>

#include <fstream>

#include "engine/catalog/backup_file.h"
#include "engine/core/value.h"
#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

class BackupTest : public EngineTest {
 protected:
  standin::ServerOptions options() override {
    auto o = EngineTest::options();
    o.clock = "2017-11-23 14:05:09";
    return o;
  }
  std::filesystem::path bak(const std::string& name) { return dir / "disks" / "D" / "SQLBAK" / name; }
  // The backup sets a file holds; none when it is no backup file.
  std::vector<standin::BackupSet> setsIn(const std::string& name) {
    std::ifstream in(bak(name), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return standin::decodeBackupFile(bytes).value_or(std::vector<standin::BackupSet>{});
  }
  std::vector<int> backupErrors(const std::string& statement) { return run(statement).errorNumbers(); }
};

TEST_F(BackupTest, FullBackupWritesTheFileRecordsHistoryAndReports) {
  auto r = run("backup database Sales to disk = N'D:\\SQLBAK\\Sales_FULL.bak' with init");
  ASSERT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  auto m = r.messageLines();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0], "4035: Processed 1024 pages for database 'Sales', file 'Sales' on file 1.");
  EXPECT_EQ(m[1], "4035: Processed 2 pages for database 'Sales', file 'Sales_log' on file 1.");
  EXPECT_EQ(m[2].rfind("3014: BACKUP DATABASE successfully processed 1026 pages in ", 0), 0u) << m[2];
  const auto sets = setsIn("Sales_FULL.bak");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].database.name, "Sales");
  EXPECT_EQ(sets[0].kind, standin::BackupKind::Full);
  EXPECT_EQ(sets[0].database.files.size(), 2u) << "what a restore needs";
  EXPECT_EQ(standin::formatDateTime(sets[0].start, 120).substr(0, 16), "2017-11-23 14:05");
  ok("use msdb");
  EXPECT_EQ(run("select database_name, type from backupset").rows(), (std::vector<Strings>{{"Sales", "D"}}));
  EXPECT_EQ(scalar("select physical_device_name from msdb.dbo.backupmediafamily"), "D:\\SQLBAK\\Sales_FULL.bak");
}

TEST_F(BackupTest, InitReplacesAndNoinitAppends) {
  const char* full = "backup database inventory to disk = 'D:\\SQLBAK\\inv.bak'";
  ok(full);
  auto second = run(std::string(full) + " with noinit");
  EXPECT_EQ(second.messageLines()[0], "4035: Processed 1024 pages for database 'inventory', file 'inventory' on file 2.");
  EXPECT_EQ(setsIn("inv.bak").size(), 2u);
  auto third = run(std::string(full) + " with init");
  EXPECT_EQ(third.messageLines()[0], "4035: Processed 1024 pages for database 'inventory', file 'inventory' on file 1.");
  EXPECT_EQ(setsIn("inv.bak").size(), 1u);
}

TEST_F(BackupTest, FileNamesTakeTheServerClock) {
  auto r = run(
      "declare @f nvarchar(max), @d nvarchar(255) = N'销售数据' "
      "set @f = N'D:\\SQLBAK\\' + @d + replace(replace(replace(convert(varchar, getdate(), 120), '-', ''), ' ', ''), "
      "':', '') + N'_FULL.bak' "
      "backup database @d to disk = @f with init select @f");
  ASSERT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  std::string name = r.rows()[0][0];
  EXPECT_EQ(name.rfind("D:\\SQLBAK\\销售数据201711231405", 0), 0u) << name;
  EXPECT_TRUE(std::filesystem::exists(bak(name.substr(std::string("D:\\SQLBAK\\").size()))));
}

TEST_F(BackupTest, LogChainStartsWithAFullBackupAndBreaksAtSimple) {
  const char* log = "backup log Sales to disk = 'D:\\SQLBAK\\s_LOG.bak' with init";
  const char* full = "backup database Sales to disk = 'D:\\SQLBAK\\s_FULL.bak' with init";
  const char* diff = "backup database Sales to disk = 'D:\\SQLBAK\\s_DIFF.bak' with init, differential";
  EXPECT_EQ(backupErrors(log), (std::vector<int>{4214, 3013})) << "no full backup yet";
  EXPECT_EQ(backupErrors(diff), (std::vector<int>{3035, 3013}));
  EXPECT_EQ(backupErrors(full), (std::vector<int>{}));
  EXPECT_EQ(backupErrors(log), (std::vector<int>{}));
  ok("alter database Sales set recovery simple");
  EXPECT_EQ(backupErrors(log), (std::vector<int>{4208, 3013}));
  ok("alter database Sales set recovery full");
  EXPECT_EQ(backupErrors(log), (std::vector<int>{4214, 3013})) << "SIMPLE broke the chain";
  EXPECT_EQ(backupErrors(diff), (std::vector<int>{})) << "the full base is still there";
  EXPECT_EQ(backupErrors(log), (std::vector<int>{})) << "a differential restarts the chain";
  ok("alter database Sales set recovery simple alter database Sales set recovery full");
  EXPECT_EQ(backupErrors(full), (std::vector<int>{}));
  EXPECT_EQ(backupErrors(log), (std::vector<int>{})) << "a full backup restores the chain";
  ok("use msdb");
  EXPECT_EQ(run("select type from backupset order by backup_set_id").column(),
            (Strings{"D", "L", "I", "L", "D", "L"}));
}

TEST_F(BackupTest, LogBackupTruncatesTheActiveLog) {
  ok("backup database Sales to disk = 'D:\\SQLBAK\\a.bak'");
  auto r = run("backup log Sales to disk = 'D:\\SQLBAK\\a.trn'");
  EXPECT_EQ(r.messageLines()[0], "4035: Processed 21000 pages for database 'Sales', file 'Sales_log' on file 1.");
  ok("use Sales");
  EXPECT_EQ(scalar("select fileproperty('Sales_log', 'SpaceUsed')"), "64");
}

struct Refusal : testsupport::NamedCase {
  const char* statement;
  Strings messages;
};

class BackupRefusals : public BackupTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BackupRefusals, NameTheCauseThen3013AndLetTheBatchGoOn) {
  auto r = run(std::string(GetParam().statement) + " print 'next'");
  Strings expected = GetParam().messages;
  expected.push_back("0: next");
  EXPECT_EQ(r.messageLines(), expected);
  for (const auto& m : r.messages()) {
    if (m.number != 0) {
      EXPECT_GE(m.severity, 14) << m.number;
    }
  }
}

const char* dbTerminating = "3013: BACKUP DATABASE is terminating abnormally.";
const char* logTerminating = "3013: BACKUP LOG is terminating abnormally.";

INSTANTIATE_TEST_SUITE_P(
    Statements, BackupRefusals,
    ::testing::Values(
        Refusal{"LogInSimple", "backup log archive_simple to disk = 'D:\\SQLBAK\\x.trn'",
                {"4208: The statement BACKUP LOG is not allowed while the recovery model is SIMPLE. Use BACKUP "
                 "DATABASE or change the recovery model using ALTER DATABASE.",
                 logTerminating}},
        Refusal{"DifferentialWithoutBase", "backup database inventory to disk = 'D:\\SQLBAK\\x.bak' with differential",
                {"3035: Cannot perform a differential backup for database \"inventory\", because a current database "
                 "backup does not exist. Perform a full database backup by reissuing BACKUP DATABASE, omitting the "
                 "WITH DIFFERENTIAL option.",
                 dbTerminating}},
        Refusal{"DifferentialOfMaster", "backup database master to disk = 'D:\\SQLBAK\\x.bak' with differential",
                {"3024: You can only perform a full backup of the master database. Use BACKUP DATABASE to back up the "
                 "entire master database.",
                 dbTerminating}},
        Refusal{"LogOfMaster", "backup log master to disk = 'D:\\SQLBAK\\x.trn'",
                {"4212: Cannot back up the log of the master database. Use BACKUP DATABASE instead.", logTerminating}},
        Refusal{"Tempdb", "backup database tempdb to disk = 'D:\\SQLBAK\\x.bak'",
                {"3147: Backup and restore operations are not allowed on database tempdb.", dbTerminating}},
        Refusal{"MissingFolder", "backup database Sales to disk = 'D:\\NoSuchDir\\x.bak'",
                {"3201: Cannot open backup device 'D:\\NoSuchDir\\x.bak'. Operating system error 3(The system cannot "
                 "find the path specified.).",
                 dbTerminating}},
        Refusal{"MissingDrive", "backup database Sales to disk = 'Q:\\x.bak'",
                {"3201: Cannot open backup device 'Q:\\x.bak'. Operating system error 3(The system cannot find the "
                 "path specified.).",
                 dbTerminating}},
        Refusal{"EscapeWithDotDot", "backup database Sales to disk = 'D:\\SQLBAK\\..\\..\\..\\x.bak'",
                {"3201: Cannot open backup device 'D:\\SQLBAK\\..\\..\\..\\x.bak'. Operating system error 3(The system "
                 "cannot find the path specified.).",
                 dbTerminating}},
        Refusal{"RelativePath", "backup database Sales to disk = '\\Sales.bak'",
                {"3201: Cannot open backup device '\\Sales.bak'. Operating system error 3(The system cannot find the "
                 "path specified.).",
                 dbTerminating}},
        Refusal{"ColonInFileName", "backup database Sales to disk = 'D:\\SQLBAK\\Sales 10:00:00.bak'",
                {"3201: Cannot open backup device 'D:\\SQLBAK\\Sales 10:00:00.bak'. Operating system error 123(The "
                 "filename, directory name, or volume label syntax is incorrect.).",
                 dbTerminating}},
        Refusal{"LinuxMissingFolder", "backup database Sales to disk = '/var/opt/mssql/nosuch\\x.bak'",
                {"3201: Cannot open backup device '/var/opt/mssql/nosuch\\x.bak'. Operating system error 2(The "
                 "system cannot find the file specified.).",
                 dbTerminating}},
        Refusal{"LinuxEscapeWithDotDot", "backup database Sales to disk = '/var/opt/mssql/backup/../../../../x.bak'",
                {"3201: Cannot open backup device '/var/opt/mssql/backup/../../../../x.bak'. Operating system error "
                 "2(The system cannot find the file specified.).",
                 dbTerminating}},
        Refusal{"MissingDatabase", "backup database [gone] to disk = 'D:\\SQLBAK\\x.bak'",
                {"911: Database 'gone' does not exist. Make sure that the name is entered correctly.", dbTerminating}},
        Refusal{"Offline", "alter database inventory set offline backup database inventory to disk = 'D:\\SQLBAK\\x.bak'",
                {"942: Database 'inventory' cannot be opened because it is offline.", dbTerminating}}),
    testsupport::caseName);

// The server measures the device name, in characters, before it looks for the folder: 259 are taken, 260 are
// refused with 3057 even where the folder is missing.
TEST_F(BackupTest, DeviceNameLongerThan259CharactersIsRefusedBeforeTheFileIsOpened) {
  const std::string folder = "D:\\SQLBAK\\";
  const std::string longest = std::string(259 - folder.size() - 4, 'x');
  ok("backup database Sales to disk = N'" + folder + longest + ".bak'");
  EXPECT_TRUE(std::filesystem::exists(bak(longest + ".bak")));
  const std::string tooLong = "D:\\NoSuchDir\\" + std::string(260 - 13 - 4, 'x') + ".bak";
  EXPECT_EQ(run("backup database Sales to disk = N'" + tooLong + "' print 'next'").messageLines(),
            (Strings{"3057: The length of device name provided exceeds supported limit (maximum length is:259). "
                     "Reissue the BACKUP statement with a valid device name.",
                     dbTerminating, "0: next"}));
  std::string chinese = "D:\\NoSuchDir\\";
  for (int i = 0; i < 240; ++i) chinese += "销";
  EXPECT_EQ(backupErrors("backup database Sales to disk = N'" + chinese + "'"), (std::vector<int>{3201, 3013}))
      << "253 characters, though more than 259 bytes";
}

// A server on Linux takes absolute paths, with "\\" as a separator as well and ":" inside names.
TEST_F(BackupTest, LinuxPathsLandInTheRootOfTheTree) {
  const auto folder = dir / "disks" / "root" / "var" / "opt" / "mssql" / "backup";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << "the demo seed makes it";
  ok("backup database Sales to disk = N'/var/opt/mssql/backup\\Sales_FULL.bak' with init "
     "backup database Sales to disk = '/var/opt/mssql/backup/Sales 10:00.bak' with init");
  EXPECT_TRUE(std::filesystem::exists(folder / "Sales_FULL.bak"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Sales 10:00.bak"));
  EXPECT_EQ(run("select physical_device_name from msdb.dbo.backupmediafamily").column(),
            (Strings{"/var/opt/mssql/backup\\Sales_FULL.bak", "/var/opt/mssql/backup/Sales 10:00.bak"}));
}

TEST_F(BackupTest, FolderThatMayNotBeWrittenIsAccessDenied) {
  std::filesystem::create_directories(dir / "disks" / "D" / "Locked");
  ::chmod((dir / "disks" / "D" / "Locked").c_str(), 0555);
  auto r = run("backup database Sales to disk = 'D:\\Locked\\x.bak'");
  ::chmod((dir / "disks" / "D" / "Locked").c_str(), 0755);
  EXPECT_EQ(r.messageLines(), (Strings{"3201: Cannot open backup device 'D:\\Locked\\x.bak'. Operating system error "
                                       "5(Access is denied.).",
                                       dbTerminating}));
  EXPECT_FALSE(std::filesystem::exists(dir / "disks" / "D" / "Locked" / "x.bak"));
}

TEST_F(BackupTest, SymbolicLinkOutOfTheTreeIsNotFollowed) {
  char pattern[] = "/tmp/standin-outside-XXXXXX";
  std::filesystem::path outside = mkdtemp(pattern);
  std::filesystem::create_directory_symlink(outside, dir / "disks" / "D" / "out");
  std::filesystem::create_symlink(outside / "target.bak", dir / "disks" / "D" / "SQLBAK" / "link.bak");
  auto r = run("backup database Sales to disk = 'D:\\out\\x.bak' "
               "backup database Sales to disk = 'D:\\SQLBAK\\link.bak'");
  EXPECT_EQ(r.errorNumbers(), (std::vector<int>{3201, 3013, 3201, 3013}));
  EXPECT_TRUE(std::filesystem::is_empty(outside));
  std::filesystem::remove_all(outside);
}

class DelayedBackupTest : public BackupTest {
  standin::ServerOptions options() override {
    auto o = BackupTest::options();
    o.delays["backup"] = 30;
    return o;
  }
};

TEST_F(DelayedBackupTest, CancelDuringTheDelayLeavesTheDatabasesUntouched) {
  RecordingReply r;
  auto start = std::chrono::steady_clock::now();
  r.cancel = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300); };
  session->execute(
      "backup database Sales to disk = 'D:\\SQLBAK\\a.bak' backup database inventory to disk = 'D:\\SQLBAK\\b.bak'",
      r);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(r.messages().empty());
  EXPECT_FALSE(std::filesystem::exists(bak("a.bak")));
  EXPECT_FALSE(std::filesystem::exists(bak("b.bak")));
  ok("use msdb");
  EXPECT_EQ(scalar("select count(*) from backupset"), "0");
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// A batch that never reuses a file name: while the history already holds the composed name, it waits a second
// and composes it again.
TEST_F(BackupTest, HistoryLoopWaitsForAFreshFileName) {
  const std::string batch =
      "declare @f nvarchar(max) "
      "set @f = N'D:\\SQLBAK\\Sales' + replace(replace(replace(convert(varchar, getdate(), 120), '-', ''), ' ', ''), "
      "':', '') + N'_FULL.bak' "
      "while exists (select 1 from msdb.dbo.backupmediafamily where physical_device_name = @f) begin "
      "  waitfor delay '00:00:01' "
      "  set @f = N'D:\\SQLBAK\\Sales' + replace(replace(replace(convert(varchar, getdate(), 120), '-', ''), ' ', ''), "
      "  ':', '') + N'_FULL.bak' "
      "end "
      "backup database Sales to disk = @f with init";
  ok(batch);
  ok(batch);
  ok("use msdb");
  auto devices = run("select physical_device_name from backupmediafamily").column();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_NE(devices[0], devices[1]);
}

}  // namespace
}  // namespace enginetest
