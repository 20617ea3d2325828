// Database users and fixed database roles: who may back up, who may read msdb's backup history, what
// HAS_PERMS_BY_NAME answers, and SQL Server's refusals of CREATE USER and ALTER ROLE.

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

const char* const historyDenied =
    "229: The SELECT permission was denied on the object 'backupmediafamily', database 'msdb', schema 'dbo'.";

// The logins of the cases: operator backs up Sales, reader reads msdb, owner owns Sales, plain has no user.
class RightsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ok("create login operator with password = 'Pw-1' create login reader with password = 'Pw-1' "
       "create login owner with password = 'Pw-1' create login plain with password = 'Pw-1' "
       "use Sales create user operator for login operator alter role db_backupoperator add member operator "
       "create user owner from login owner alter role db_owner add member owner "
       "use msdb create user reader for login reader alter role db_datareader add member reader use master");
  }
  std::unique_ptr<standin::Session> as(const std::string& login) { return server->openSession(login, "", 70); }
  RecordingReply runAs(const std::string& login, const std::string& batch) { return run(batch, as(login).get()); }
};

TEST_F(RightsTest, BackupOperatorBacksUpItsDatabaseOnly) {
  auto r = runAs("operator",
                 "backup database Sales to disk = 'D:\\SQLBAK\\s.bak' with init "
                 "backup log Sales to disk = 'D:\\SQLBAK\\s.trn' with init "
                 "backup database inventory to disk = 'D:\\SQLBAK\\i.bak'");
  EXPECT_EQ(r.errorNumbers(), (std::vector<int>{262, 3013}));
  EXPECT_EQ(r.messages().back().text, "BACKUP DATABASE is terminating abnormally.");
  EXPECT_TRUE(std::filesystem::exists(dir / "disks" / "D" / "SQLBAK" / "s.bak"));
  EXPECT_TRUE(std::filesystem::exists(dir / "disks" / "D" / "SQLBAK" / "s.trn"));
  EXPECT_FALSE(std::filesystem::exists(dir / "disks" / "D" / "SQLBAK" / "i.bak"));
  EXPECT_EQ(runAs("plain", "backup database Sales to disk = 'D:\\SQLBAK\\p.bak'").errorNumbers(),
            (std::vector<int>{262, 3013}));
  EXPECT_EQ(runAs("owner", "backup database Sales to disk = 'D:\\SQLBAK\\o.bak'").errorNumbers(),
            (std::vector<int>{}));
}

TEST_F(RightsTest, HistoryIsReadByReadersOfMsdbAlone) {
  ok("backup database Sales to disk = 'D:\\SQLBAK\\s.bak'");
  const char* read = "select physical_device_name from msdb.dbo.backupmediafamily";
  EXPECT_EQ(runAs("reader", read).rows(), (std::vector<Strings>{{"D:\\SQLBAK\\s.bak"}}));
  EXPECT_EQ(run(read).rows(), (std::vector<Strings>{{"D:\\SQLBAK\\s.bak"}}));
  for (const char* login : {"operator", "plain", "owner"}) {
    auto r = runAs(login, read);
    EXPECT_EQ(r.messageLines(), Strings{historyDenied}) << login;
    EXPECT_EQ(r.messages().at(0).severity, 14);
    EXPECT_EQ(r.resultSets(), 0u);
  }
  EXPECT_EQ(runAs("plain", "use msdb select count(*) from backupset").messageLines().back(),
            "229: The SELECT permission was denied on the object 'backupset', database 'msdb', schema 'dbo'.");
}

struct PermsCase : testsupport::NamedCase {
  const char* login;
  const char* call;
  const char* answer;
};

class HasPermsByName : public RightsTest, public testing::WithParamInterface<PermsCase> {};

TEST_P(HasPermsByName, AnswersForTheLogin) {
  const PermsCase& c = GetParam();
  auto r = runAs(c.login, std::string("select ") + c.call);
  EXPECT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(r.rows(), (std::vector<Strings>{{c.answer}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HasPermsByName,
    testing::Values(
        PermsCase{"sa_history", "sa", "has_perms_by_name(N'msdb.dbo.backupmediafamily', N'OBJECT', N'SELECT')", "1"},
        PermsCase{"reader_history", "reader", "has_perms_by_name('msdb.dbo.backupmediafamily', 'OBJECT', 'SELECT')",
                  "1"},
        PermsCase{"operator_history", "operator",
                  "has_perms_by_name(N'msdb.dbo.backupmediafamily', N'OBJECT', N'SELECT')", "0"},
        PermsCase{"delimited_parts", "reader", "has_perms_by_name(N'[msdb]..[backupset]', N'object', N'select')",
                  "1"},
        PermsCase{"history_outside_msdb", "sa", "has_perms_by_name(N'master.dbo.backupmediafamily', N'OBJECT', "
                                                "N'SELECT')", "NULL"},
        PermsCase{"unknown_object", "sa", "has_perms_by_name(N'msdb.dbo.nosuch', N'OBJECT', N'SELECT')", "NULL"},
        PermsCase{"catalog_for_everyone", "plain", "has_perms_by_name(N'master..sysdatabases', N'OBJECT', N'SELECT')",
                  "1"},
        PermsCase{"invalid_permission", "sa", "has_perms_by_name(N'master..sysdatabases', N'OBJECT', N'FLY')",
                  "NULL"},
        PermsCase{"operator_may_back_up", "operator", "has_perms_by_name(N'Sales', N'DATABASE', N'BACKUP DATABASE')",
                  "1"},
        PermsCase{"operator_elsewhere", "operator", "has_perms_by_name(N'inventory', N'DATABASE', N'BACKUP LOG')",
                  "0"},
        PermsCase{"plain_connects_to_master", "plain", "has_perms_by_name(null, N'DATABASE', N'CONNECT')", "1"},
        PermsCase{"missing_database", "sa", "has_perms_by_name(N'gone', N'DATABASE', N'CONNECT')", "NULL"}),
    testsupport::caseName);

// The server checks the rights on everything a statement reads before it runs it, so the history check must sit
// in a statement of its own behind the guard; a guard inside the same condition does not save the login.
TEST_F(RightsTest, GuardInTheSameConditionDoesNotSpareTheRefusal) {
  const std::string history =
      "exists (select physical_device_name from msdb.dbo.backupmediafamily where physical_device_name = N'x')";
  const std::string guard = "has_perms_by_name(N'msdb.dbo.backupmediafamily', N'OBJECT', N'SELECT') = 1";
  auto combined = runAs("operator", "if " + guard + " and " + history + " print 'taken' print 'after'");
  EXPECT_EQ(combined.messageLines(), (Strings{historyDenied, "0: after"}));
  auto separate = runAs("operator", "if " + guard + " while " + history + " print 'waiting' print 'after'");
  EXPECT_EQ(separate.messageLines(), (Strings{"0: after"}));
}

struct PrincipalRefusal : testsupport::NamedCase {
  const char* login;
  const char* batch;
  const char* message;
};

class PrincipalRefusals : public RightsTest, public testing::WithParamInterface<PrincipalRefusal> {};

TEST_P(PrincipalRefusals, AreSqlServersOwn) {
  const PrincipalRefusal& c = GetParam();
  auto r = runAs(c.login, c.batch);
  ASSERT_EQ(r.errorNumbers().size(), 1u) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(r.messageLines().back(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, PrincipalRefusals,
    testing::Values(
        PrincipalRefusal{"user_exists", "sa", "use Sales create user operator for login plain",
                         "15023: User, group, or role 'operator' already exists in the current database."},
        PrincipalRefusal{"built_in_user", "sa", "use Sales create user dbo for login plain",
                         "15023: User, group, or role 'dbo' already exists in the current database."},
        PrincipalRefusal{"unknown_login", "sa", "use Sales create user ghost",
                         "15007: 'ghost' is not a valid login or you do not have permission."},
        PrincipalRefusal{"second_user_of_a_login", "sa", "use Sales create user op2 for login operator",
                         "15063: The login already has an account under a different user name."},
        PrincipalRefusal{"not_an_owner", "operator", "use Sales create user p for login plain",
                         "15247: User does not have permission to perform this action."},
        PrincipalRefusal{"unknown_role", "sa", "use Sales alter role db_nosuch add member operator",
                         "15151: Cannot alter the role 'db_nosuch', because it does not exist or you do not have "
                         "permission."},
        PrincipalRefusal{"unknown_member", "sa", "use Sales alter role db_owner add member plain",
                         "15151: Cannot add the principal 'plain', because it does not exist or you do not have "
                         "permission."},
        PrincipalRefusal{"operator_gives_roles", "operator", "use Sales alter role db_owner add member operator",
                         "15151: Cannot alter the role 'db_owner', because it does not exist or you do not have "
                         "permission."}),
    testsupport::caseName);

TEST_F(RightsTest, OwnerAltersShrinksAndMakesUsersInItsDatabase) {
  auto r = runAs("owner",
                 "use Sales alter database Sales set recovery simple dbcc shrinkfile (2, truncateonly) "
                 "create user plain for login plain alter role db_backupoperator add member plain "
                 "alter database inventory set recovery simple");
  EXPECT_EQ(r.errorNumbers(), (std::vector<int>{5011, 5069}));
  EXPECT_EQ(scalar("select recovery_model_desc from sys.databases where name = 'Sales'"), "SIMPLE");
  EXPECT_EQ(runAs("plain", "backup database Sales to disk = 'D:\\SQLBAK\\p.bak'").errorNumbers(),
            (std::vector<int>{}));
}

TEST_F(RightsTest, UsersLetTheirLoginsInAndSurviveARestart) {
  EXPECT_EQ(runAs("plain", "use Sales").errorNumbers(), (std::vector<int>{916}));
  session.reset();
  server.reset();
  server = open();
  EXPECT_EQ(server->openSession("operator", "Sales", 71)->currentDatabase(), "Sales");
  EXPECT_EQ(runAs("operator", "backup database Sales to disk = 'D:\\SQLBAK\\s.bak'").errorNumbers(),
            (std::vector<int>{}));
  session = server->openSession("sa", "Sales", 72);
  ok("alter role db_backupoperator drop member operator");
  EXPECT_EQ(runAs("operator", "backup database Sales to disk = 'D:\\SQLBAK\\s.bak'").errorNumbers(),
            (std::vector<int>{262, 3013}));
}

}  // namespace
}  // namespace enginetest
