// Databases in availability groups without a cluster: the statements that make the groups, what the tool's
// statements meet on a primary and on a secondary database, and the catalog views of both sides.

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest::availability {
namespace {

using Strings = std::vector<std::string>;

const char* const CreateGroup =
    "create availability group ag1 with (cluster_type = none) for database Sales "
    "replica on N'STANDIN' with (endpoint_url = N'tcp://standin:5022', availability_mode = synchronous_commit, "
    "failover_mode = manual, seeding_mode = manual, secondary_role (allow_connections = no)), "
    "N'OTHER' with (endpoint_url = N'tcp://other:5022', availability_mode = asynchronous_commit, "
    "failover_mode = manual, seeding_mode = manual, secondary_role (allow_connections = read_only))";

// One server on both sides: the primary of ag1 (Sales) and, having joined ag2, the secondary of Copy, restored
// WITH NORECOVERY from a full backup of inventory.
class Availability : public EngineTest {
 protected:
  standin::ServerOptions options() override {
    auto o = EngineTest::options();
    o.hadrEnabled = hadr;
    return o;
  }
  void enterGroups() {
    ok("backup database Sales to disk = 'D:\\SQLBAK\\sales.bak' with init");
    ok(CreateGroup);
    ok("backup database inventory to disk = 'D:\\SQLBAK\\inv.bak' with init");
    ok("restore database Copy from disk = 'D:\\SQLBAK\\inv.bak' with norecovery, "
       "move 'inventory' to 'D:\\copy.mdf', move 'inventory_log' to 'D:\\copy_log.ldf'");
    ok("alter availability group ag2 join with (cluster_type = none)");
    ok("alter database Copy set hadr availability group = ag2");
  }
  static Strings errors(const RecordingReply& r) {
    Strings out;
    for (const auto& m : r.messages())
      if (m.severity > 10) out.push_back(std::to_string(m.number));
    return out;
  }
  bool hadr = true;
};

struct Answer : testsupport::NamedCase {
  const char* database;
  const char* statement;  // %s: the database
  Strings errors;         // none: it works
};

class GroupAnswers : public Availability, public ::testing::WithParamInterface<Answer> {};

TEST_P(GroupAnswers, AreSqlServers) {
  enterGroups();
  const Answer& a = GetParam();
  std::string statement = a.statement;
  statement.replace(statement.find("%s"), 2, a.database);
  EXPECT_EQ(errors(run(statement)), a.errors) << statement;
}

const char* const Use = "use [%s]";
const char* const ReadFiles = "select name from [%s].sys.database_files where file_id = 2";
const char* const Simple = "alter database [%s] set recovery simple with no_wait";
const char* const Full = "alter database [%s] set recovery full";
const char* const Offline = "alter database [%s] set offline with rollback immediate";
const char* const Shrink = "use [%s] dbcc shrinkfile (2, truncateonly)";
const char* const FullBackup = "backup database [%s] to disk = 'D:\\SQLBAK\\x.bak' with init";
const char* const CopyOnly = "backup database [%s] to disk = 'D:\\SQLBAK\\x.bak' with init, copy_only";
const char* const Differential = "backup database [%s] to disk = 'D:\\SQLBAK\\x.bak' with init, differential";
const char* const LogBackup = "backup log [%s] to disk = 'D:\\SQLBAK\\x.bak' with init";
const char* const CopyOnlyLog = "backup log [%s] to disk = 'D:\\SQLBAK\\x.bak' with init, copy_only";

INSTANTIATE_TEST_SUITE_P(
    Statements, GroupAnswers,
    ::testing::Values(
        Answer{{"PrimaryUse"}, "Sales", Use, {}}, Answer{{"PrimaryReadsFiles"}, "Sales", ReadFiles, {}},
        Answer{{"PrimaryRefusesSimple"}, "Sales", Simple, {"1468", "5069"}},
        Answer{{"PrimaryKeepsFull"}, "Sales", Full, {}},
        Answer{{"PrimaryRefusesOffline"}, "Sales", Offline, {"1468", "5069"}},
        Answer{{"PrimaryShrinks"}, "Sales", Shrink, {}}, Answer{{"PrimaryFullBackup"}, "Sales", FullBackup, {}},
        Answer{{"PrimaryDifferential"}, "Sales", Differential, {}},
        Answer{{"PrimaryLogBackup"}, "Sales", LogBackup, {}},
        Answer{{"SecondaryRefusesUse"}, "Copy", Use, {"976"}},
        Answer{{"SecondaryRefusesReadingFiles"}, "Copy", ReadFiles, {"976"}},
        Answer{{"SecondaryRefusesSimple"}, "Copy", Simple, {"1468", "5069"}},
        Answer{{"SecondaryRefusesShrink"}, "Copy", Shrink, {"976"}},
        Answer{{"SecondaryRefusesFullBackup"}, "Copy", FullBackup, {"3059", "3013"}},
        Answer{{"SecondaryTakesCopyOnly"}, "Copy", CopyOnly, {}},
        Answer{{"SecondaryRefusesDifferential"}, "Copy", Differential, {"3059", "3013"}},
        Answer{{"SecondaryTakesLogBackup"}, "Copy", LogBackup, {}},
        Answer{{"SecondaryRefusesCopyOnlyLog"}, "Copy", CopyOnlyLog, {"3059", "3013"}},
        Answer{{"PrimaryRefusesDrop"}, "Sales", "drop database [%s]", {"3752"}},
        Answer{{"SecondaryRefusesDrop"}, "Copy", "drop database [%s]", {"3752"}},
        Answer{{"OrdinaryDatabaseGoesSimple"}, "inventory", Simple, {}}),
    testsupport::caseName);

struct Refusal : testsupport::NamedCase {
  const char* setup;  // run first
  const char* statement;
  Strings errors;
};

class GroupRefusals : public Availability, public ::testing::WithParamInterface<Refusal> {};

TEST_P(GroupRefusals, NameTheCause) {
  const Refusal& r = GetParam();
  if (*r.setup) ok(r.setup);
  EXPECT_EQ(errors(run(r.statement)), r.errors) << r.statement;
}

INSTANTIATE_TEST_SUITE_P(
    GroupStatements, GroupRefusals,
    ::testing::Values(
        Refusal{{"NotFull"}, "", "create availability group g with (cluster_type = none) for database archive_simple "
                                 "replica on N'STANDIN' with (endpoint_url = N'tcp://s:5022', availability_mode = "
                                 "synchronous_commit)",
                {"1465"}},
        Refusal{{"NeverBackedUp"}, "", "create availability group g with (cluster_type = none) for database Sales "
                                       "replica on N'STANDIN' with (endpoint_url = N'tcp://s:5022')",
                {"1475"}},
        Refusal{{"JoinOfAnOnlineDatabase"}, "alter availability group g join with (cluster_type = none)",
                "alter database inventory set hadr availability group = g", {"1464", "5069"}},
        Refusal{{"JoinOfAnUnknownGroup"}, "", "alter database inventory set hadr availability group = nowhere",
                {"15151", "5069"}}),
    testsupport::caseName);

TEST_F(Availability, GroupsNeedHadrEnabledAndSysadmin) {
  TearDown();
  hadr = false;
  SetUp();
  ok("backup database Sales to disk = 'D:\\SQLBAK\\sales.bak' with init");
  EXPECT_EQ(errors(run(CreateGroup)), Strings{"35221"});
  EXPECT_EQ(errors(run("alter availability group g join with (cluster_type = none)")), Strings{"35221"});
  EXPECT_EQ(scalar("select serverproperty('IsHadrEnabled')"), "0");
  TearDown();
  hadr = true;
  SetUp();
  EXPECT_EQ(scalar("select serverproperty('IsHadrEnabled')"), "1");
  ok("backup database Sales to disk = 'D:\\SQLBAK\\sales.bak' with init");
  ok("create login clerk with password = 'Clerk-pw-1'");
  auto clerk = server->openSession("clerk", "", 52);
  EXPECT_EQ(errors(run(CreateGroup, clerk.get())), Strings{"15247"});
  EXPECT_EQ(scalar("select count(*) from sys.availability_groups"), "0");
}

TEST_F(Availability, CatalogShowsEachSide) {
  enterGroups();
  auto dbs = run("select name, state_desc, log_reuse_wait_desc, case when replica_id is null then 0 else 1 end, "
                 "case when group_database_id is null then 0 else 1 end from sys.databases "
                 "where name in ('Sales', 'Copy', 'inventory') order by name");
  EXPECT_EQ(dbs.rows(), (std::vector<Strings>{{"Copy", "ONLINE", "LOG_BACKUP", "1", "1"},
                                              {"inventory", "ONLINE", "LOG_BACKUP", "0", "0"},
                                              {"Sales", "ONLINE", "AVAILABILITY_REPLICA", "1", "1"}}));
  EXPECT_EQ(run("select name, cluster_type_desc from sys.availability_groups order by name").rows(),
            (std::vector<Strings>{{"ag1", "none"}, {"ag2", "none"}}));
  EXPECT_EQ(run("select replica_server_name, availability_mode_desc, secondary_role_allow_connections_desc "
                "from sys.availability_replicas order by replica_server_name")
                .rows(),
            (std::vector<Strings>{{"OTHER", "ASYNCHRONOUS_COMMIT", "READ_ONLY"},
                                  {"STANDIN", "SYNCHRONOUS_COMMIT", "NO"},
                                  {"STANDIN", "ASYNCHRONOUS_COMMIT", "NO"}}));
  EXPECT_EQ(run("select role_desc, is_local, connected_state_desc from sys.dm_hadr_availability_replica_states "
                "order by role_desc, is_local")
                .rows(),
            (std::vector<Strings>{{"PRIMARY", "1", "CONNECTED"},
                                  {"SECONDARY", "0", "DISCONNECTED"},
                                  {"SECONDARY", "1", "DISCONNECTED"}}));
  EXPECT_EQ(run("select is_local, is_primary_replica, synchronization_state_desc, database_state_desc "
                "from sys.dm_hadr_database_replica_states order by is_primary_replica, is_local")
                .rows(),
            (std::vector<Strings>{{"0", "0", "NOT SYNCHRONIZING", "NULL"},
                                  {"1", "0", "NOT SYNCHRONIZING", "ONLINE"},
                                  {"1", "1", "NOT SYNCHRONIZING", "ONLINE"}}));
}

TEST_F(Availability, GroupsOutliveARestart) {
  enterGroups();
  session.reset();
  server = open();
  session = server->openSession("sa", "", 51);
  EXPECT_EQ(scalar("select count(*) from sys.availability_replicas"), "3");
  EXPECT_EQ(errors(run("use Copy")), Strings{"976"});
  EXPECT_EQ(errors(run("alter database Sales set recovery simple")), (Strings{"1468", "5069"}));
}

// The primary keeps the log its secondaries have not received: a log backup no longer truncates it, so a shrink
// after it frees no more than one before it.
TEST_F(Availability, PrimaryLogWaitsForTheSecondaries) {
  enterGroups();
  ok("dbcc standin_growlog ('Sales', 4000)");
  ok("use Sales dbcc shrinkfile (2, truncateonly) use master");
  const int64_t active = logSize("Sales");
  ok("backup log Sales to disk = 'D:\\SQLBAK\\l.bak' with init");
  ok("use Sales dbcc shrinkfile (2, truncateonly) use master");
  EXPECT_EQ(logSize("Sales"), active);
}

}  // namespace
}  // namespace enginetest::availability
