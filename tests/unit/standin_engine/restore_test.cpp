// RESTORE of the stand-in's own backup files: a chain restored in order, the chain's refusals, damaged files and
// the rights it needs.

#include <fstream>

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;
using Rows = std::vector<Strings>;

// RESTORE … into Copy, with its files moved beside Ledger's.
std::string into(const std::string& kind, const std::string& file, const std::string& options) {
  std::string moves = kind == "LOG" ? "" : ", move 'Ledger' to 'D:\\copy.mdf', move 'Ledger_log' to 'D:\\copy.ldf'";
  return "restore " + kind + " Copy from disk = 'D:\\SQLBAK\\" + file + "' with " + options + moves;
}

// Ledger with a full backup, a differential and a log backup, its log grown before each; a second full backup and
// the log backups around it for the cases that skip or cross one.
class RestoreTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ok("create database Ledger on (name = Ledger, filename = 'D:\\ledger.mdf', size = 16MB) "
       "log on (name = Ledger_log, filename = 'D:\\ledger.ldf', size = 8MB)");
    ok("backup database Ledger to disk = 'D:\\SQLBAK\\full.bak' with init "
       "dbcc standin_growlog('Ledger', 300) "
       "backup database Ledger to disk = 'D:\\SQLBAK\\diff.bak' with init, differential "
       "dbcc standin_growlog('Ledger', 200) "
       "backup log Ledger to disk = 'D:\\SQLBAK\\log1.trn' with init "
       "backup log Ledger to disk = 'D:\\SQLBAK\\log2.trn' with init "
       "backup database Ledger to disk = 'D:\\SQLBAK\\full2.bak' with init "
       "backup database Ledger to disk = 'D:\\SQLBAK\\diff2.bak' with init, differential");
  }
  std::string state(const std::string& database) {
    return scalar("select state_desc from sys.databases where name = '" + database + "'");
  }
  void writeDevice(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / "disks" / "D" / "SQLBAK" / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string deviceBytes(const std::string& name) {
    std::ifstream in(dir / "disks" / "D" / "SQLBAK" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(RestoreTest, FullDifferentialAndLogRestoreInOrderIntoANewDatabase) {
  const Rows ledgerFiles = run("select name, size from Ledger.sys.database_files order by file_id").rows();
  auto r = run(into("DATABASE", "full.bak", "norecovery"));
  ASSERT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(r.messageLines().front(), "4035: Processed 1024 pages for database 'Copy', file 'Ledger' on file 1.");
  EXPECT_EQ(r.messageLines().back().rfind("3014: RESTORE DATABASE successfully processed 1026 pages in ", 0), 0u);
  EXPECT_EQ(state("Copy"), "RESTORING");
  r = run(into("DATABASE", "diff.bak", "norecovery, stats = 50"));
  EXPECT_EQ(r.messageLines().at(0), "3211: 50 percent processed.");
  EXPECT_EQ(r.messageLines().at(1), "3211: 100 percent processed.");
  EXPECT_EQ(state("Copy"), "RESTORING");
  r = run(into("LOG", "log1.trn", "recovery"));
  ASSERT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(r.messageLines().back().rfind("3014: RESTORE LOG successfully processed ", 0), 0u);
  EXPECT_EQ(state("Copy"), "ONLINE");
  EXPECT_EQ(run("select name, size from Copy.sys.database_files order by file_id").rows(), ledgerFiles);
  EXPECT_EQ(run("select physical_name from sys.master_files where database_id = db_id('Copy') order by file_id")
                .column(),
            (Strings{"D:\\copy.mdf", "D:\\copy.ldf"}));
  EXPECT_EQ(scalar("select recovery_model_desc from sys.databases where name = 'Copy'"), "FULL");
  // The restored database goes on: its own log chain continues from the restore.
  ok("use Copy");
  ok("backup log Copy to disk = 'D:\\SQLBAK\\copy.trn' with init");
}

TEST_F(RestoreTest, VerifyOnlyAndHeaderOnlyDescribeEachFile) {
  for (const char* file : {"full.bak", "diff.bak", "log1.trn"})
    EXPECT_EQ(run(std::string("restore verifyonly from disk = 'D:\\SQLBAK\\") + file + "'").messageLines(),
              Strings{"3262: The backup set on file 1 is valid."})
        << file;
  auto header = [&](const char* file) {
    auto r = run(std::string("restore headeronly from disk = 'D:\\SQLBAK\\") + file + "'");
    EXPECT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
    std::map<std::string, std::string> row;
    const auto& columns = r.events.at(0).columns;
    for (size_t i = 0; i < columns.size(); i++) row[columns[i].name] = r.rows().at(0).at(i);
    return row;
  };
  const auto full = header("full.bak"), diff = header("diff.bak"), log = header("log1.trn");
  EXPECT_EQ(full.at("BackupType"), "1");
  EXPECT_EQ(diff.at("BackupType"), "5");
  EXPECT_EQ(log.at("BackupType"), "2");
  EXPECT_EQ(log.at("BackupTypeDescription"), "Transaction Log");
  for (const auto* h : {&full, &diff, &log}) {
    EXPECT_EQ(h->at("DatabaseName"), "Ledger");
    EXPECT_EQ(h->at("Position"), "1");
    EXPECT_EQ(h->at("FamilyGUID"), full.at("FamilyGUID"));
    EXPECT_LT(std::stoll(h->at("FirstLSN")), std::stoll(h->at("LastLSN")));
  }
  EXPECT_EQ(diff.at("DatabaseBackupLSN"), full.at("CheckpointLSN")) << "the differential's base";
  EXPECT_LE(std::stoll(log.at("FirstLSN")), std::stoll(diff.at("LastLSN")));
  EXPECT_GE(std::stoll(log.at("LastLSN")), std::stoll(diff.at("LastLSN")));
  EXPECT_EQ(full.at("RecoveryModel"), "FULL");
}

struct RestoreRefusal : testsupport::NamedCase {
  Strings before;  // what is restored first, in order
  std::string statement;
  Strings messages;
};

class RestoreRefusals : public RestoreTest, public ::testing::WithParamInterface<RestoreRefusal> {};

TEST_P(RestoreRefusals, NameTheStatementIn3013AndLeaveTheRestoreAsItWas) {
  const RestoreRefusal& c = GetParam();
  for (const auto& statement : c.before) ok(statement);
  const Rows before = run("select name, state_desc from sys.databases order by name").rows();
  EXPECT_EQ(run(c.statement).messageLines(), c.messages);
  EXPECT_EQ(run("select name, state_desc from sys.databases order by name").rows(), before);
}

const std::string RestoreDatabaseTerminated = "3013: RESTORE DATABASE is terminating abnormally.";
const std::string RestoreLogTerminated = "3013: RESTORE LOG is terminating abnormally.";
const std::string NoRollForward =
    "3117: The log or differential backup cannot be restored because no files are ready to rollforward.";

INSTANTIATE_TEST_SUITE_P(
    Chain, RestoreRefusals,
    ::testing::Values(
        RestoreRefusal{"DifferentialOfAnotherFull",
                {into("DATABASE", "full.bak", "norecovery")},
                into("DATABASE", "diff2.bak", "norecovery"),
                {"3136: This differential backup cannot be restored because the database has not been restored to "
                 "the correct earlier state.",
                 RestoreDatabaseTerminated}},
        RestoreRefusal{"LogThatSkipsOne",
                {into("DATABASE", "full.bak", "norecovery")},
                into("LOG", "log2.trn", "norecovery"),
                {"4305: The log in this backup set begins at LSN 1503, which is too recent to apply to the database. "
                 "An earlier log backup that includes LSN 1001 can be restored.",
                 RestoreLogTerminated}},
        RestoreRefusal{"LogAlreadyApplied",
                {into("DATABASE", "full2.bak", "norecovery")},
                into("LOG", "log1.trn", "norecovery"),
                {"4326: The log in this backup set terminates at LSN 1503, which is too early to apply to the "
                 "database. A more recent log backup that includes LSN 1505 can be restored.",
                 RestoreLogTerminated}},
        RestoreRefusal{"LogFromAFullBackup",
                {into("DATABASE", "full.bak", "norecovery")},
                into("LOG", "full.bak", "norecovery"),
                {"3135: The backup set in file 'D:\\SQLBAK\\full.bak' was created by BACKUP DATABASE and cannot be "
                 "used for this restore operation.",
                 RestoreLogTerminated}},
        RestoreRefusal{"DatabaseFromALogBackup",
                {},
                into("DATABASE", "log1.trn", "norecovery"),
                {"3135: The backup set in file 'D:\\SQLBAK\\log1.trn' was created by BACKUP LOG and cannot be used for "
                 "this restore operation.",
                 RestoreDatabaseTerminated}},
        RestoreRefusal{"DifferentialWithoutItsFull", {}, into("DATABASE", "diff.bak", "norecovery"),
                {NoRollForward, RestoreDatabaseTerminated}},
        RestoreRefusal{"LogOntoADatabaseThatIsOnline",
                {into("DATABASE", "full.bak", "recovery")},
                into("LOG", "log1.trn", "recovery"),
                {NoRollForward, RestoreLogTerminated}},
        RestoreRefusal{"OverAnotherDatabaseWithoutReplace",
                {},
                "restore database inventory from disk = 'D:\\SQLBAK\\full.bak'",
                {"3154: The backup set holds a backup of a database other than the existing 'inventory' database.",
                 RestoreDatabaseTerminated}},
        RestoreRefusal{"LogOfAnotherDatabase",
                {"backup database inventory to disk = 'D:\\SQLBAK\\inventory.bak' with init "
                 "backup log inventory to disk = 'D:\\SQLBAK\\inventory.trn' with init",
                 into("DATABASE", "full.bak", "norecovery")},
                "restore log Copy from disk = 'D:\\SQLBAK\\inventory.trn'",
                {"3154: The backup set holds a backup of a database other than the existing 'Copy' database.",
                 RestoreLogTerminated}},
        RestoreRefusal{"FilesOfTheDatabaseBackedUp",
                {},
                "restore database Copy from disk = 'D:\\SQLBAK\\full.bak'",
                {"1834: The file 'D:\\ledger.mdf' cannot be overwritten.  It is being used by database 'Ledger'.",
                 "3156: File 'Ledger' cannot be restored to 'D:\\ledger.mdf'. Use WITH MOVE to identify a valid "
                 "location for the file.",
                 "1834: The file 'D:\\ledger.ldf' cannot be overwritten.  It is being used by database 'Ledger'.",
                 "3156: File 'Ledger_log' cannot be restored to 'D:\\ledger.ldf'. Use WITH MOVE to identify a valid "
                 "location for the file.",
                 "3119: Problems were identified while planning for the RESTORE statement. Previous messages provide "
                 "details.",
                 RestoreDatabaseTerminated}},
        RestoreRefusal{"MoveOfAFileTheBackupDoesNotHold",
                {},
                "restore database Copy from disk = 'D:\\SQLBAK\\full.bak' with move 'Other' to 'D:\\o.mdf'",
                {"3234: Logical file 'Other' is not part of database 'Ledger'. Use RESTORE FILELISTONLY to list the "
                 "logical file names.",
                 RestoreDatabaseTerminated}},
        RestoreRefusal{"SetThatTheFileDoesNotHold",
                {},
                into("DATABASE", "full.bak", "file = 2"),
                {"4038: Cannot find file ID 2 on device 'D:\\SQLBAK\\full.bak'.", RestoreDatabaseTerminated}},
        RestoreRefusal{"FileThatIsNotThere",
                {},
                into("DATABASE", "none.bak", "norecovery"),
                {"3201: Cannot open backup device 'D:\\SQLBAK\\none.bak'. Operating system error 2(The system cannot "
                 "find the file specified.).",
                 RestoreDatabaseTerminated}},
        RestoreRefusal{"Tempdb",
                {},
                "restore database tempdb from disk = 'D:\\SQLBAK\\full.bak' with replace",
                {"3147: Backup and restore operations are not allowed on database tempdb.", RestoreDatabaseTerminated}}),
    testsupport::caseName);

// A log cleanup switches to SIMPLE and back: the log backups taken after it do not continue the chain of those
// before it.
TEST_F(RestoreTest, SwitchToSimpleBreaksTheLogChain) {
  ok("alter database Ledger set recovery simple alter database Ledger set recovery full");
  EXPECT_EQ(run("backup log Ledger to disk = 'D:\\SQLBAK\\after.trn' with init").errorNumbers(),
            (std::vector<int>{4214, 3013}));
  ok("backup database Ledger to disk = 'D:\\SQLBAK\\full3.bak' with init "
     "backup log Ledger to disk = 'D:\\SQLBAK\\after.trn' with init");
  ok(into("DATABASE", "full.bak", "norecovery"));
  ok(into("LOG", "log1.trn", "norecovery"));
  ok(into("LOG", "log2.trn", "norecovery"));
  EXPECT_EQ(run(into("LOG", "after.trn", "recovery")).errorNumbers(), (std::vector<int>{4305, 3013}));
  ok(into("DATABASE", "full3.bak", "norecovery, replace"));
  ok(into("LOG", "after.trn", "recovery"));
  EXPECT_EQ(state("Copy"), "ONLINE");
}

// Anything but whole backup sets is refused as SQL Server refuses a damaged medium, by every form of RESTORE.
TEST_F(RestoreTest, DamagedOrForeignFileIsIncorrectlyFormed) {
  const std::string whole = deviceBytes("full.bak");
  std::string flipped = whole;
  flipped[flipped.size() / 2] ^= 0x20;
  const std::pair<const char*, std::string> damages[] = {
      {"empty", ""},
      {"cut in half", whole.substr(0, whole.size() / 2)},
      {"one byte short", whole.substr(0, whole.size() - 1)},
      {"one byte changed", flipped},
      {"a set of two with the second cut", whole + whole.substr(0, 40)},
      {"a length beyond the end", "STANDIN-BACKUP-SET 999999999999 " + std::string(64, '0') + "\n{}\n"},
      {"text", "RESTORE me\n"},
      {"zeros", std::string(4096, '\0')},
  };
  for (const auto& [what, bytes] : damages) {
    writeDevice("damaged.bak", bytes);
    const std::string malformed = "3241: The media family on device 'D:\\SQLBAK\\damaged.bak' is incorrectly formed. "
                                  "SQL Server cannot process this media family.";
    EXPECT_EQ(run(into("DATABASE", "damaged.bak", "norecovery")).messageLines(),
              (Strings{malformed, "3013: RESTORE DATABASE is terminating abnormally."}))
        << what;
    EXPECT_EQ(run("restore verifyonly from disk = 'D:\\SQLBAK\\damaged.bak'").messageLines(),
              (Strings{malformed, "3013: VERIFY DATABASE is terminating abnormally."}))
        << what;
    EXPECT_EQ(run("restore headeronly from disk = 'D:\\SQLBAK\\damaged.bak'").messageLines(),
              (Strings{malformed, "3013: RESTORE HEADERONLY is terminating abnormally."}))
        << what;
  }
  EXPECT_EQ(run("select count(*) from sys.databases where name = 'Copy'").rows(), Rows{{"0"}});
}

TEST_F(RestoreTest, SysadminAndDbcreatorMayRestoreAndNoOneElse) {
  ok("create login plain with password = 'Plain-pw-1' create login maker with password = 'Maker-pw-1' "
     "alter server role dbcreator add member maker "
     "use Ledger create user plain alter role db_owner add member plain use master");
  auto plain = server->openSession("plain", "", 70);
  EXPECT_EQ(run(into("DATABASE", "full.bak", "norecovery"), plain.get()).messageLines(),
            (Strings{"3110: User does not have permission to RESTORE database 'Copy'.",
                     "3013: RESTORE DATABASE is terminating abnormally."}));
  EXPECT_EQ(run("restore headeronly from disk = 'D:\\SQLBAK\\full.bak'", plain.get()).messageLines(),
            (Strings{"262: CREATE DATABASE permission denied in database 'master'.",
                     "3013: RESTORE HEADERONLY is terminating abnormally."}));
  auto maker = server->openSession("maker", "", 71);
  EXPECT_TRUE(run(into("DATABASE", "full.bak", "recovery"), maker.get()).errorNumbers().empty());
  EXPECT_EQ(state("Copy"), "ONLINE");
}

TEST_F(RestoreTest, DatabaseInUseCannotBeRestoredOver) {
  auto other = server->openSession("sa", "Ledger", 72);
  EXPECT_EQ(run("restore database Ledger from disk = 'D:\\SQLBAK\\full.bak' with replace").messageLines(),
            (Strings{"3101: Exclusive access could not be obtained because the database is in use.",
                     "3013: RESTORE DATABASE is terminating abnormally."}));
  other.reset();
  ok("use Ledger");
  EXPECT_EQ(run("restore database Ledger from disk = 'D:\\SQLBAK\\full.bak' with replace").errorNumbers(),
            (std::vector<int>{3102, 3013}));
  ok("use master restore database Ledger from disk = 'D:\\SQLBAK\\full.bak' with replace");
  EXPECT_EQ(state("Ledger"), "ONLINE");
}

}  // namespace
}  // namespace enginetest
