// A log cleanup batch in the shape a maintenance tool sends: a cursor over the chosen databases, a lookup of each
// log file through sp_executesql, and a dynamic batch that switches to SIMPLE, shrinks the log and goes back to
// FULL.

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

// Builds the cleanup batch for the databases named in inList, which is pasted into the IN clause
// as it stands, so callers must quote each name and double its quotes themselves. Each visited
// database's log name is read from file_id 2 through sp_executesql. It is then put into a second
// dynamic batch that sets SIMPLE, runs USE and SHRINKFILE, and sets FULL again. quotename brackets
// the database name, and replace doubles any quote in the log name so it survives inside the
// N'...' literal built here.
std::string cleanupBatch(const std::string& inList) {
  return "declare @log nvarchar(255), @db nvarchar(255), @lookup nvarchar(max), @work nvarchar(max), "
         "@params nvarchar(500) "
         "declare walk scroll cursor for select name from master..sysdatabases where name in (" + inList +
         ") order by name "
         "open walk fetch next from walk into @db "
         "while @@fetch_status = 0 begin "
         "  set @lookup = N'select @found = name from ' + quotename(@db) + N'.sys.database_files where file_id = 2' "
         "  set @params = N'@found nvarchar(255) output' "
         "  exec sp_executesql @lookup, @params, @found = @log output "
         "  set @work = N'alter database ' + quotename(@db) + N' set recovery simple with no_wait '"
         "    + N'use ' + quotename(@db) + N' dbcc shrinkfile (N''' + replace(@log, N'''', N'''''') + N''', 11, truncateonly) '"
         "    + N'alter database ' + quotename(@db) + N' set recovery full' "
         "  exec (@work) "
         "  fetch next from walk into @db "
         "end close walk deallocate walk";
}

// Runs the cleanup over four real databases and one missing name, then checks that each chosen log
// ends at 64 pages in FULL and that everything else is untouched.
TEST_F(EngineTest, CleanupShrinksEachChosenLogAndEndsInFull) {
  std::map<std::string, int64_t> before;
  // Log sizes are taken before the run, so a failure message shows what each log was and inventory
  // can be compared unchanged.
  for (const char* db : {"Sales", "O'Neil", "Stock [2024]", "archive_simple", "inventory"}) before[db] = logSize(db);
  // 'gone' is in the list but has no sysdatabases row, so the cursor never yields it and no error
  // is expected; inventory is left out of the list on purpose.
  auto r = run(cleanupBatch("'Sales','O''Neil','Stock [2024]','archive_simple','gone'"));
  EXPECT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  // Visited in the collation's order, each with its own context change inside the dynamic batch.
  Strings uses;
  // Message 5701 comes from the USE inside each dynamic batch, so collecting them records the
  // visiting order.
  for (const auto& m : r.messages())
    if (m.number == 5701) uses.push_back(m.text);
  // Case-insensitive order: 'archive_simple' < 'O'Neil' < 'Sales' < 'Stock [2024]', because 'a' <
  // 'o' < 's' and then 'a' < 't'.
  EXPECT_EQ(uses, (Strings{"Changed database context to 'archive_simple'.", "Changed database context to 'O'Neil'.",
                           "Changed database context to 'Sales'.", "Changed database context to 'Stock [2024]'."}));
  for (const char* db : {"Sales", "O'Neil", "Stock [2024]", "archive_simple"}) {
    EXPECT_EQ(logSize(db), 64) << db << " was " << before[db];
    // The name goes into a quoted literal, so O'Neil needs its quote doubled; the other names have
    // none.
    EXPECT_EQ(scalar(std::string("select recovery_model_desc from sys.databases where name = N'") +
                     (std::string(db) == "O'Neil" ? "O''Neil" : db) + "'"),
              "FULL")
        << db;
  }
  // inventory was not in the list, so its log must keep its earlier size even though it is in FULL
  // like the others.
  EXPECT_EQ(logSize("inventory"), before["inventory"]) << "a database not chosen is left alone";
  // The USE ran inside exec(@work), so the session's own database stays master once the batch
  // ends.
  EXPECT_EQ(session->currentDatabase(), "master") << "the dynamic batch's USE does not leak";
  EXPECT_EQ(scalar("select count(*) from master..sysdatabases where name = 'walk'"), "0");
  // After deallocate, opening the cursor by its name fails with 16916.
  EXPECT_TRUE(run("open walk").errorNumbers() == std::vector<int>{16916}) << "the cursor was deallocated";
}

// Checks SHRINKFILE's one result row and its 2528 message, that a log file of another database is
// refused, and that in FULL the shrink stops at the grown log.
TEST_F(EngineTest, ShrinkReportsItsResultAndRefusesUnknownFiles) {
  ok("use inventory alter database inventory set recovery simple");
  // The USE above persists for the session, so the logical name inventory_log resolves in
  // inventory.
  auto r = run("dbcc shrinkfile (inventory_log, truncateonly)");
  ASSERT_EQ(r.resultSets(), 1u);
  Strings names;
  for (const auto& c : r.events[0].columns) names.push_back(c.name);
  EXPECT_EQ(names, (Strings{"DbId", "FileId", "CurrentSize", "MinimumSize", "UsedPages", "EstimatedPages"}));
  // One row for inventory (DbId 6) and its log (FileId 2); every size column is 64 pages after
  // TRUNCATEONLY in SIMPLE.
  EXPECT_EQ(r.rows(), (std::vector<Strings>{{"6", "2", "64", "64", "64", "64"}}));
  EXPECT_EQ(r.messageLines(), (Strings{"2528: DBCC execution completed. If DBCC printed error messages, contact your "
                                       "system administrator."}));
  // The context is still inventory, so Sales_log is not found there; error 8985 does not end the
  // batch, and 'next' is still printed.
  r = run("dbcc shrinkfile (N'Sales_log', truncateonly) print 'next'");
  EXPECT_EQ(r.messageLines(),
            (Strings{"8985: Could not locate file 'Sales_log' for database 'inventory' in sys.database_files. The file "
                     "either does not exist, or was dropped.",
                     "0: next"}));
  // In FULL the active log stays, so a shrink cannot go below it.
  ok("alter database inventory set recovery full dbcc standin_growlog('inventory', 5000)");
  // Target 1 asks for less than the active log: 64 pages already there plus the 5000 grown gives a
  // CurrentSize of 5064.
  r = run("dbcc shrinkfile (2, 1)");
  EXPECT_EQ(r.rows()[0][2], "5064");
}

// A second log file makes file_id 3; a shrink by id 2 leaves it at 40MB, which is 40 × 128 = 5120
// pages.
TEST_F(EngineTest, OnlyTheFileWithIdTwoIsShrunk) {
  ok("alter database Sales add log file (name = Sales_log2, size = 40MB) "
     "alter database Sales set recovery simple use Sales dbcc shrinkfile (2, truncateonly)");
  EXPECT_EQ(run("select file_id, name, size from sys.database_files where type = 1 order by file_id").rows(),
            (std::vector<Strings>{{"2", "Sales_log", "64"}, {"3", "Sales_log2", "5120"}}));
}

// One refused recovery change: the setup batch run first, the refused statement, and the messages
// expected before the closing 5069.
struct RecoveryRefusal : testsupport::NamedCase {
  const char* setup;
  const char* statement;
  Strings messages;
};

// Fixture for the RecoveryRefusal cases, with the engine fixture and the case given as the test
// parameter.
class RecoveryRefusals : public EngineTest, public ::testing::WithParamInterface<RecoveryRefusal> {};

// Each refusal adds 5069 after its own message, and the print appended to the statement must still
// run, so the error does not stop the batch.
TEST_P(RecoveryRefusals, ComeWith5069AndLetTheBatchGoOn) {
  ok(GetParam().setup);
  auto r = run(std::string(GetParam().statement) + " print 'next'");
  Strings expected = GetParam().messages;
  expected.push_back("5069: ALTER DATABASE statement failed.");
  expected.push_back("0: next");
  EXPECT_EQ(r.messageLines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Alter, RecoveryRefusals,
    ::testing::Values(
        RecoveryRefusal{"Tempdb", "", "alter database tempdb set recovery full",
                        {"5058: Option 'RECOVERY' cannot be set in database 'tempdb'."}},
        RecoveryRefusal{"Missing", "", "alter database [gone] set recovery simple",
                        {"5011: User does not have permission to alter database 'gone', the database does not exist, "
                         "or the database is not in a state that allows access checks."}},
        RecoveryRefusal{"ReadOnly", "alter database Sales set read_only", "alter database Sales set recovery simple",
                        {"5004: To use ALTER DATABASE, the database must be in a writable state in which a checkpoint "
                         "can be executed."}},
        RecoveryRefusal{"Offline", "alter database Sales set offline", "alter database Sales set recovery simple",
                        {"5011: User does not have permission to alter database 'Sales', the database does not exist, "
                         "or the database is not in a state that allows access checks."}}),
    testsupport::caseName);

// Only tempdb refuses RECOVERY; master and model accept both directions.
TEST_F(EngineTest, SystemDatabasesOtherThanTempdbTakeRecoveryChanges) {
  ok("alter database master set recovery full alter database model set recovery simple");
  EXPECT_EQ(scalar("select recovery_model_desc from sys.databases where name = 'master'"), "FULL");
}

// A login without rights runs ALTER, USE, DBCC, BACKUP and a SELECT in one batch; each step fails
// alone, and the list of databases is still returned.
TEST_F(EngineTest, LoginWithoutRightsIsRefusedEachStep) {
  ok("create login plain with password = 'Pw-1'");
  // The session stays open through `plain`, which is passed to each run below so those batches run
  // as that login.
  auto plain = server->openSession("plain", "", 70);
  auto r = run("alter database Sales set recovery simple use Sales dbcc shrinkfile (2) "
               "backup database Sales to disk = 'D:\\SQLBAK\\x.bak' select count(*) from sys.databases",
               plain.get());
  // Pairs in order: 5011 then 5069 for ALTER, 916 for USE, 2571 for DBCC, and 262 then 3013 for
  // BACKUP.
  EXPECT_EQ(r.errorNumbers(), (std::vector<int>{5011, 5069, 916, 2571, 262, 3013}));
  // Index 2 is the 916 message, because the ALTER contributed the first two.
  EXPECT_EQ(r.messages()[2].text,
            "The server principal \"plain\" is not able to access the database \"Sales\" under the current security "
            "context.");
  EXPECT_EQ(r.rows(), (std::vector<Strings>{{"10"}})) << "listing stays allowed";
  // Checked from the fixture's own session, which can still read the catalog: Sales stayed in
  // FULL.
  EXPECT_EQ(scalar("select recovery_model_desc from sys.databases where name = 'Sales'"), "FULL");
  // Once plain is a member of sysadmin, the same login can enter Sales.
  ok("alter server role sysadmin add member plain");
  r = run("use Sales", plain.get());
  EXPECT_TRUE(r.errorNumbers().empty());
}

// An offline database in the middle of the walk fails its lookup, but the cursor goes on and the
// databases on either side are still shrunk.
TEST_F(EngineTest, ErrorInTheMiddleOfAWalkKeepsTheOtherDatabasesChanges) {
  ok("alter database inventory set offline");
  // inventory's own sys.database_files cannot be read while it is offline, so its log size is read
  // from sys.master_files instead.
  int64_t offlineLog = std::stoll(scalar("select size from sys.master_files where database_id = db_id('inventory') "
                                         "and file_id = 2"));
  auto r = run(cleanupBatch("'archive_simple','inventory','Sales'"));
  auto errors = r.errorNumbers();
  ASSERT_FALSE(errors.empty());
  // 942 comes from the sp_executesql lookup against the offline database, before any ALTER for it
  // is built.
  EXPECT_EQ(errors.front(), 942) << "the lookup in the offline database fails first";
  EXPECT_EQ(logSize("archive_simple"), 64);
  EXPECT_EQ(logSize("Sales"), 64) << "the walk goes on after the refused database";
  EXPECT_EQ(std::stoll(scalar("select size from sys.master_files where database_id = db_id('inventory') and file_id = 2")),
            offlineLog);
  // Every error is followed by a DONE that carries the error flag.
  for (size_t i = 0; i < r.events.size(); i++) {
    // Informational messages (severity 10 or less) are skipped; only errors need a following DONE.
    if (r.events[i].kind != Event::Message || r.events[i].message.severity <= 10) continue;
    size_t j = i + 1;
    while (j < r.events.size() && r.events[j].kind == Event::Message) j++;
    // Skip any messages that follow the error; the next non-message event must exist and be the
    // DONE that carries the error flag.
    ASSERT_LT(j, r.events.size());
    EXPECT_EQ(r.events[j].kind, Event::Done);
    EXPECT_TRUE(r.events[j].error) << r.events[i].message.text;
  }
}

// USE runs when the batch is compiled as well: a batch whose USE cannot open its database runs none of its
// statements, those before the USE included.
TEST_F(EngineTest, OfflineDatabaseCannotBeUsed) {
  ok("alter database inventory set offline");
  // 'before' is not printed, because the failed USE stops the batch before any statement runs.
  auto r = run("print 'before' use inventory print 'next'");
  EXPECT_EQ(r.messageLines(), (Strings{"942: Database 'inventory' cannot be opened because it is offline."}));
  EXPECT_EQ(scalar("select state_desc from sys.databases where name = 'inventory'"), "OFFLINE");
  // The batch is rejected before the ALTER can bring the database online, so inventory is still
  // offline here and the next line must set it online alone.
  EXPECT_EQ(run("alter database inventory set online use inventory").errorNumbers(), (std::vector<int>{942}))
      << "the USE is judged before the ALTER runs";
  ok("alter database inventory set online");
  ok("use inventory");
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// File sizes are stored in 8 KB pages: 16MB = 2048, 2MB = 256, 512KB = 64.
TEST_F(EngineTest, CreateDatabaseWithFilesAndDropIt) {
  ok("create database Shop on (name = Shop_data, size = 16MB) log on (name = Shop_log1, size = 2MB), "
     "(name = Shop_log2, size = 512KB)");
  EXPECT_EQ(run("select file_id, type_desc, name, size from Shop.sys.database_files order by file_id").rows(),
            (std::vector<Strings>{{"1", "ROWS", "Shop_data", "2048"},
                                  {"2", "LOG", "Shop_log1", "256"},
                                  {"3", "LOG", "Shop_log2", "64"}}));
  // Names compare case-insensitively, so 'shop' collides with Shop and gives 1801.
  EXPECT_EQ(run("create database shop").errorNumbers(), (std::vector<int>{1801}));
  ok("use Shop");
  // The fixture's own session is in Shop, so the drop is refused with 3702 until it moves back to
  // master.
  EXPECT_EQ(run("drop database Shop").errorNumbers(), (std::vector<int>{3702})) << "it is in use";
  ok("use master drop database Shop");
  EXPECT_EQ(run("drop database Shop").errorNumbers(), (std::vector<int>{3701}));
  // model is a system database, and dropping it gives 3708 rather than a "not found" error.
  EXPECT_EQ(run("drop database model").errorNumbers(), (std::vector<int>{3708}));
}

// A file holds at most 2147483647 pages of 8 KB; SIZE is compared with that in its own unit, so each unit has its
// largest size and the one after it.
struct FileSizeCase : testsupport::NamedCase {
  // SIZE text with its unit, pasted into CREATE DATABASE as written.
  const char* size;
  bool accepted;
  const char* pages;  // of the file made, when accepted
};

class FileSizes : public EngineTest, public ::testing::WithParamInterface<FileSizeCase> {};

// Accepted sizes must give the expected page count; refused sizes must give only 1842 and leave no
// database behind.
TEST_P(FileSizes, StopAtTheLargestFile) {
  const auto& c = GetParam();
  auto r = run(std::string("create database Big on (name = Big_data, size = ") + c.size + ")");
  if (!c.accepted) {
    EXPECT_EQ(r.errorNumbers(), (std::vector<int>{1842}));
    EXPECT_EQ(scalar("select count(*) from sys.databases where name = 'Big'"), "0");
    return;
  }
  EXPECT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(scalar("select size from Big.sys.database_files where file_id = 1"), c.pages);
}

// 16777215MB × 128 = 2147483520 pages, while 16777216MB × 128 = 2147483648 is one above the limit.
// 17179869176KB / 8 = 2147483647 exactly, and one more KB goes past it.
INSTANTIATE_TEST_SUITE_P(
    Create, FileSizes,
    ::testing::Values(FileSizeCase{"LargestInMegabytes", "16777215MB", true, "2147483520"},
                      FileSizeCase{"OneMegabyteMore", "16777216MB", false, ""},
                      FileSizeCase{"LargestInKilobytes", "17179869176KB", true, "2147483647"},
                      FileSizeCase{"OneKilobyteMore", "17179869177KB", false, ""}),
    testsupport::caseName);

// The other session must stay open while the ALTER runs: its presence in Sales is what makes SET
// OFFLINE fail with 5070 until ROLLBACK IMMEDIATE is given.
TEST_F(EngineTest, OfflineNeedsTheOtherUsersGone) {
  auto other = server->openSession("sa", "Sales", 80);
  auto r = run("alter database Sales set offline");
  EXPECT_EQ(r.errorNumbers(), (std::vector<int>{5070, 5069}));
  ok("alter database Sales set offline with rollback immediate");
}

}  // namespace
}  // namespace enginetest
