// Databases the maintenance statements cannot work on: one of each state, each statement of the tool's batches,
// SQL Server's answer; and the states themselves as the catalog views show them.

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

enum class State { Offline, ReadOnly, Restoring, Snapshot, Emergency, SingleUserInUse };

// Sales, given a full backup first so that a differential and a log backup are judged by the state alone, then
// put in the state; the snapshot is Sales_snap, of Sales.
class DatabaseStates : public EngineTest {
 protected:
  std::string enter(State state) {
    ok("backup database Sales to disk = 'D:\\SQLBAK\\base.bak' with init");
    switch (state) {
      case State::Offline: ok("alter database Sales set offline"); break;
      case State::ReadOnly: ok("alter database Sales set read_only"); break;
      case State::Restoring: ok("restore database Sales from disk = 'D:\\SQLBAK\\base.bak' with replace, norecovery"); break;
      case State::Snapshot:
        ok("create database Sales_snap on (name = Sales, filename = 'D:\\Sales_snap.ss') as snapshot of Sales");
        return "Sales_snap";
      case State::Emergency: ok("alter database Sales set emergency"); break;
      case State::SingleUserInUse:
        ok("alter database Sales set single_user");
        other = server->openSession("sa", "Sales", 60);
        break;
    }
    return "Sales";
  }
  // What a statement sends beyond a success's own messages.
  static Strings unusual(const RecordingReply& r) {
    Strings out;
    for (const auto& m : r.messages())
      if (m.number != 4035 && m.number != 3014 && m.number != 5701 && m.number != 2528)
        out.push_back(std::to_string(m.number) + ": " + m.text);
    return out;
  }

  void TearDown() override {
    other.reset();
    EngineTest::TearDown();
  }

  std::unique_ptr<standin::Session> other;
};

struct Answer : testsupport::NamedCase {
  State state;
  const char* statement;  // %s: the database
  Strings messages;       // none: it works
};

class StateAnswers : public DatabaseStates, public ::testing::WithParamInterface<Answer> {};

TEST_P(StateAnswers, AreSqlServers) {
  const Answer& a = GetParam();
  const std::string database = enter(a.state);
  std::string statement = a.statement;
  statement.replace(statement.find("%s"), 2, database);
  EXPECT_EQ(unusual(run(statement)), a.messages) << statement;
}

const char* const Use = "use [%s]";
const char* const ReadFiles = "select name from [%s].sys.database_files where file_id = 2";
const char* const SimpleNoWait = "alter database [%s] set recovery simple with no_wait";
const char* const Simple = "alter database [%s] set recovery simple";
const char* const Shrink = "use [%s] dbcc shrinkfile (2, truncateonly)";
const char* const Full = "backup database [%s] to disk = 'D:\\SQLBAK\\x.bak' with init";
const char* const Differential = "backup database [%s] to disk = 'D:\\SQLBAK\\x.bak' with init, differential";
const char* const Log = "backup log [%s] to disk = 'D:\\SQLBAK\\x.bak' with init";

const std::string Offline = "942: Database 'Sales' cannot be opened because it is offline.";
const std::string OfflineAlter =
    "5011: User does not have permission to alter database 'Sales', the database does not exist, or the database is "
    "not in a state that allows access checks.";
const std::string Restoring = "927: Database 'Sales' cannot be opened. It is in the middle of a restore.";
const std::string InUse = "924: Database 'Sales' is already open and can only have one user at a time.";
const std::string NotWritable =
    "5004: To use ALTER DATABASE, the database must be in a writable state in which a checkpoint can be executed.";
const std::string ReadOnlyShrink = "3906: Failed to update database \"Sales\" because the database is read-only.";
const std::string AlterFailed = "5069: ALTER DATABASE statement failed.";
const std::string DatabaseTerminated = "3013: BACKUP DATABASE is terminating abnormally.";
const std::string LogTerminated = "3013: BACKUP LOG is terminating abnormally.";
const std::string Snapshot = "3002: Cannot BACKUP or RESTORE a database snapshot.";
const std::string Emergency = "3033: BACKUP DATABASE cannot be used on a database opened in emergency mode.";

INSTANTIATE_TEST_SUITE_P(
    Table, StateAnswers,
    ::testing::Values(
        Answer{"OfflineUse", State::Offline, Use, {Offline}},
        Answer{"OfflineReadFiles", State::Offline, ReadFiles, {Offline}},
        Answer{"OfflineSimpleNoWait", State::Offline, SimpleNoWait, {OfflineAlter, AlterFailed}},
        Answer{"OfflineSimple", State::Offline, Simple, {OfflineAlter, AlterFailed}},
        Answer{"OfflineShrink", State::Offline, Shrink, {Offline}},
        Answer{"OfflineFull", State::Offline, Full, {Offline, DatabaseTerminated}},
        Answer{"OfflineDifferential", State::Offline, Differential, {Offline, DatabaseTerminated}},
        Answer{"OfflineLog", State::Offline, Log, {Offline, LogTerminated}},

        Answer{"ReadOnlyUse", State::ReadOnly, Use, {}},
        Answer{"ReadOnlyReadFiles", State::ReadOnly, ReadFiles, {}},
        Answer{"ReadOnlySimpleNoWait", State::ReadOnly, SimpleNoWait, {NotWritable, AlterFailed}},
        Answer{"ReadOnlySimple", State::ReadOnly, Simple, {NotWritable, AlterFailed}},
        Answer{"ReadOnlyShrink", State::ReadOnly, Shrink, {ReadOnlyShrink}},
        Answer{"ReadOnlyFull", State::ReadOnly, Full, {}},
        Answer{"ReadOnlyDifferential", State::ReadOnly, Differential, {}},
        Answer{"ReadOnlyLog", State::ReadOnly, Log,
               {"4217: BACKUP LOG cannot modify the database because the database is read-only. The backup will "
                "continue, although subsequent backups will duplicate the work of this backup."}},

        Answer{"RestoringUse", State::Restoring, Use, {Restoring}},
        Answer{"RestoringReadFiles", State::Restoring, ReadFiles, {Restoring}},
        Answer{"RestoringSimpleNoWait", State::Restoring, SimpleNoWait,
               {"5052: ALTER DATABASE is not permitted while a database is in the Restoring state.", AlterFailed}},
        Answer{"RestoringSimple", State::Restoring, Simple,
               {"5052: ALTER DATABASE is not permitted while a database is in the Restoring state.", AlterFailed}},
        Answer{"RestoringShrink", State::Restoring, Shrink, {Restoring}},
        Answer{"RestoringFull", State::Restoring, Full, {Restoring, DatabaseTerminated}},
        Answer{"RestoringDifferential", State::Restoring, Differential, {Restoring, DatabaseTerminated}},
        Answer{"RestoringLog", State::Restoring, Log, {Restoring, LogTerminated}},

        Answer{"SnapshotUse", State::Snapshot, Use, {}},
        Answer{"SnapshotReadFiles", State::Snapshot, ReadFiles, {}},
        Answer{"SnapshotSimpleNoWait", State::Snapshot, SimpleNoWait,
               {"5093: The operation cannot be performed on a database snapshot.", AlterFailed}},
        Answer{"SnapshotSimple", State::Snapshot, Simple,
               {"5093: The operation cannot be performed on a database snapshot.", AlterFailed}},
        Answer{"SnapshotShrink", State::Snapshot, Shrink,
               {"8985: Could not locate file '2' for database 'Sales_snap' in sys.database_files. The file either "
                "does not exist, or was dropped."}},
        Answer{"SnapshotFull", State::Snapshot, Full, {Snapshot, DatabaseTerminated}},
        Answer{"SnapshotDifferential", State::Snapshot, Differential, {Snapshot, DatabaseTerminated}},
        Answer{"SnapshotLog", State::Snapshot, Log, {Snapshot, LogTerminated}},

        Answer{"EmergencyUse", State::Emergency, Use, {}},
        Answer{"EmergencyReadFiles", State::Emergency, ReadFiles, {}},
        Answer{"EmergencySimpleNoWait", State::Emergency, SimpleNoWait, {NotWritable, AlterFailed}},
        Answer{"EmergencySimple", State::Emergency, Simple, {NotWritable, AlterFailed}},
        Answer{"EmergencyShrink", State::Emergency, Shrink, {ReadOnlyShrink}},
        Answer{"EmergencyFull", State::Emergency, Full, {Emergency, DatabaseTerminated}},
        Answer{"EmergencyDifferential", State::Emergency, Differential, {Emergency, DatabaseTerminated}},
        Answer{"EmergencyLog", State::Emergency, Log, {Emergency, LogTerminated}},

        Answer{"SingleUserUse", State::SingleUserInUse, Use, {InUse}},
        Answer{"SingleUserReadFiles", State::SingleUserInUse, ReadFiles, {InUse}},
        Answer{"SingleUserSimpleNoWait", State::SingleUserInUse, SimpleNoWait,
               {"5064: Changes to the state or options of database 'Sales' cannot be made at this time. The database "
                "is in single-user mode, and a user is currently connected to it.",
                AlterFailed}},
        Answer{"SingleUserSimple", State::SingleUserInUse, Simple,
               {"5064: Changes to the state or options of database 'Sales' cannot be made at this time. The database "
                "is in single-user mode, and a user is currently connected to it.",
                AlterFailed}},
        Answer{"SingleUserShrink", State::SingleUserInUse, Shrink, {InUse}},
        Answer{"SingleUserFull", State::SingleUserInUse, Full, {InUse, DatabaseTerminated}},
        Answer{"SingleUserDifferential", State::SingleUserInUse, Differential, {InUse, DatabaseTerminated}},
        Answer{"SingleUserLog", State::SingleUserInUse, Log, {InUse, LogTerminated}}),
    testsupport::caseName);

TEST_F(DatabaseStates, CatalogViewsShowEachState) {
  ok("create database Away create database Ro create database Em create database Single "
     "alter database Away set offline alter database Ro set read_only alter database Em set emergency "
     "alter database Single set single_user "
     "backup database Ro to disk = 'D:\\SQLBAK\\ro.bak' with init "
     "restore database Rs from disk = 'D:\\SQLBAK\\ro.bak' with norecovery, "
     "move 'Ro' to 'D:\\rs.mdf', move 'Ro_log' to 'D:\\rs.ldf' "
     "create database Snap on (name = Ro, filename = 'D:\\snap.ss') as snapshot of Ro");
  const char* names = "('Away', 'Ro', 'Em', 'Single', 'Rs', 'Snap')";
  EXPECT_EQ(run(std::string("select name, state, state_desc, is_read_only, user_access_desc, "
                            "isnull(source_database_id, 0) from sys.databases where name in ") +
                names + " order by name")
                .rows(),
            (std::vector<Strings>{{"Away", "6", "OFFLINE", "0", "MULTI_USER", "0"},
                                  {"Em", "5", "EMERGENCY", "0", "MULTI_USER", "0"},
                                  {"Ro", "0", "ONLINE", "1", "MULTI_USER", "0"},
                                  {"Rs", "1", "RESTORING", "1", "MULTI_USER", "0"},
                                  {"Single", "0", "ONLINE", "0", "SINGLE_USER", "0"},
                                  {"Snap", "0", "ONLINE", "1", "MULTI_USER", scalar("select db_id('Ro')")}}));
  // sysdatabases: 8 SIMPLE aside, 32 loading, 512 offline, 1024 read only, 4096 single user, 32768 emergency.
  EXPECT_EQ(run(std::string("select name, status & (32 | 512 | 1024 | 4096 | 32768) from master..sysdatabases "
                            "where name in ") +
                names + " order by name")
                .rows(),
            (std::vector<Strings>{{"Away", "512"}, {"Em", "32768"}, {"Ro", "1024"}, {"Rs", "1056"},
                                  {"Single", "4096"}, {"Snap", "1024"}}));
  EXPECT_EQ(run("select name from Snap.sys.database_files").column(), Strings{"Ro"}) << "a snapshot has no log";
  EXPECT_EQ(run("select name from sys.master_files where database_id = db_id('Snap')").column(), Strings{"Ro"});
}

// Each state goes back: ONLINE, READ_WRITE, MULTI_USER, RESTORE WITH RECOVERY, DROP DATABASE of the snapshot.
TEST_F(DatabaseStates, StatesAreLeftAsTheyWereEntered) {
  ok("create database Sales_snap on (name = Sales, filename = 'D:\\Sales_snap.ss') as snapshot of Sales");
  EXPECT_EQ(run("drop database Sales").messageLines(),
            Strings{"3709: Cannot drop the database while the database snapshot \"Sales_snap\" refers to it. Drop "
                    "that database first."});
  ok("drop database Sales_snap");
  ok("alter database Sales set emergency");
  ok("alter database Sales set online");
  ok("alter database Sales set read_only");
  ok("alter database Sales set read_write");
  ok("alter database Sales set single_user");
  ok("alter database Sales set multi_user");
  ok("backup database Sales to disk = 'D:\\SQLBAK\\s.bak' with init");
  ok("restore database Sales from disk = 'D:\\SQLBAK\\s.bak' with replace, norecovery");
  ok("restore database Sales with recovery");
  EXPECT_EQ(run("select state_desc, is_read_only, user_access_desc from sys.databases where name = 'Sales'").rows(),
            (std::vector<Strings>{{"ONLINE", "0", "MULTI_USER"}}));
  ok("use Sales");
}

// The one session of a single-user database keeps it; a second is refused at the login and at USE, and gets in
// once the first has left.
TEST_F(DatabaseStates, SingleUserDatabaseTakesOneSessionAtATime) {
  ok("alter database Sales set single_user use Sales");
  auto second = server->openSession("sa", "", 61);
  EXPECT_EQ(run("use Sales", second.get()).errorNumbers(), std::vector<int>{924});
  try {
    server->openSession("sa", "Sales", 62);
    ADD_FAILURE() << "a second session was let into the single-user database";
  } catch (const standin::LoginRefused& refused) {
    EXPECT_EQ(refused.message.number, 4060);
  }
  EXPECT_EQ(run("alter database Sales set offline", second.get()).errorNumbers(), (std::vector<int>{5064, 5069}));
  ok("use master");
  EXPECT_TRUE(run("use Sales", second.get()).errorNumbers().empty());
  EXPECT_EQ(run("use Sales").errorNumbers(), std::vector<int>{924});
}

// EMERGENCY lets sysadmin alone in.
TEST_F(DatabaseStates, EmergencyDatabaseIsForSysadminOnly) {
  ok("create login clerk with password = 'Clerk-pw-1' use Sales create user clerk alter role db_owner add member "
     "clerk use master alter database Sales set emergency");
  auto clerk = server->openSession("clerk", "", 63);
  EXPECT_EQ(run("use Sales", clerk.get()).errorNumbers(), std::vector<int>{916});
  ok("alter database Sales set online");
  EXPECT_TRUE(run("use Sales", clerk.get()).errorNumbers().empty());
}

// SQL Server runs USE when it compiles a batch: a dynamic batch whose USE cannot open its database fails whole,
// and the statement that ran it fails with that error.
TEST_F(DatabaseStates, DynamicBatchWithAUseThatCannotOpenRunsNothing) {
  ok("alter database Sales set offline");
  const int64_t masterLog = logSize("master");
  auto r = run("exec ('dbcc shrinkfile (2, truncateonly) use [Sales] dbcc shrinkfile (2, truncateonly)') "
               "select @@error");
  EXPECT_EQ(r.errorNumbers(), std::vector<int>{942});
  EXPECT_EQ(r.rows(), (std::vector<Strings>{{"942"}}));
  EXPECT_EQ(r.resultSets(), 1u) << "no DBCC ran";
  EXPECT_EQ(logSize("master"), masterLog);
  EXPECT_EQ(run("exec ('select 1 use [nowhere]')").errorNumbers(), std::vector<int>{911});
}

}  // namespace
}  // namespace enginetest
