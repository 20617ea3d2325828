// Logins as SQL Server keeps them: ALTER LOGIN's forms and refusals, the checks a login passes as it signs in, and
// the catalogue that shows them (sys.server_principals, sys.sql_logins, sys.server_role_members, LOGINPROPERTY).

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;
using Rows = std::vector<Strings>;

class LoginTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ok("create login clerk with password = 'Clerk-pw-1' use Sales create user clerk for login clerk use master "
       "create login [QUORVEL\\ops] from windows");
  }
  std::unique_ptr<standin::Session> as(const std::string& login) { return server->openSession(login, "", 70); }
  // How the server answers a sign-in of login asking for database (empty: its default one): "" when it lets the
  // login in, else the numbers it tells the client, "4064+18456".
  std::string signIn(const std::string& login, const std::string& database = "") {
    try {
      server->openSession(login, database, 71);
      return "";
    } catch (const standin::LoginRefused& refused) {
      return std::to_string(refused.message.number) +
             (refused.then ? "+" + std::to_string(refused.then->number) : std::string());
    }
  }
  Strings sqlLogin(const std::string& name) {
    const auto rows = run("select is_disabled, default_database_name, default_language_name, is_policy_checked, "
                          "is_expiration_checked from sys.sql_logins where name = '" + name + "'")
                          .rows();
    return rows.empty() ? Strings{} : rows.front();
  }
};

TEST_F(LoginTest, AlterLoginChangesWhatTheCatalogueShows) {
  EXPECT_EQ(sqlLogin("clerk"), (Strings{"0", "master", "us_english", "1", "0"})) << "CREATE LOGIN's defaults";
  ok("alter login clerk disable");
  EXPECT_EQ(sqlLogin("clerk").at(0), "1");
  ok("alter login clerk enable");
  ok("alter login clerk with default_database = sales, default_language = English, check_expiration = on");
  EXPECT_EQ(sqlLogin("clerk"), (Strings{"0", "Sales", "us_english", "1", "1"})) << "names as the catalog writes them";
  ok("alter login clerk with check_policy = off");
  EXPECT_EQ(sqlLogin("clerk"), (Strings{"0", "Sales", "us_english", "0", "0"})) << "the expiration check goes too";
  ok("alter login clerk with check_policy = on, check_expiration = on");
  ok("alter login clerk with password = 'Clerk-pw-2' must_change");
  EXPECT_EQ(scalar("select loginproperty('clerk', 'IsMustChange')"), "1");
  ok("alter login clerk with password = 'Clerk-pw-3'");
  EXPECT_EQ(scalar("select loginproperty('clerk', 'IsMustChange')"), "0") << "a password without MUST_CHANGE clears it";
  EXPECT_TRUE(server->authenticate("clerk", "Clerk-pw-3"));
  EXPECT_FALSE(server->authenticate("clerk", "Clerk-pw-1"));
  ok("alter login [QUORVEL\\ops] disable alter login [QUORVEL\\ops] with default_database = msdb");
  EXPECT_EQ(run("select is_disabled, default_database_name from sys.server_principals where type = 'U'").rows(),
            (Rows{{"1", "msdb"}}));
}

TEST_F(LoginTest, ARenamedLoginKeepsItsNumberItsUsersAndItsPassword) {
  const std::string before = scalar("select principal_id from sys.server_principals where name = 'clerk'");
  ok("alter login clerk with name = teller");
  EXPECT_EQ(scalar("select count(*) from sys.server_principals where name = 'clerk'"), "0");
  EXPECT_EQ(scalar("select principal_id from sys.server_principals where name = 'teller'"), before);
  EXPECT_TRUE(server->authenticate("teller", "Clerk-pw-1"));
  EXPECT_EQ(signIn("teller", "Sales"), "") << "the user in Sales stands for the login under its new name";
  session.reset();
  server.reset();
  server = open();
  session = server->openSession("sa", "", 52);
  EXPECT_EQ(signIn("teller", "Sales"), "");
  EXPECT_EQ(scalar("select principal_id from sys.server_principals where name = 'teller'"), before);
}

struct Refusal : testsupport::NamedCase {
  const char* login;  // who runs it
  const char* batch;
  int error;
};

class AlterLoginRefusals : public LoginTest, public ::testing::WithParamInterface<Refusal> {};

// Each refusal changes nothing: the login keeps its password and its settings.
TEST_P(AlterLoginRefusals, AreSqlServersAndChangeNothing) {
  const Strings settings = sqlLogin("clerk");
  auto runner = as(GetParam().login);
  EXPECT_EQ(run(GetParam().batch, runner.get()).errorNumbers(), std::vector<int>{GetParam().error});
  EXPECT_EQ(sqlLogin("clerk"), settings);
  EXPECT_TRUE(server->authenticate("clerk", "Clerk-pw-1"));
  EXPECT_EQ(scalar("select count(*) from sys.server_principals where name in ('clerk', 'sa')"), "2");
}

INSTANTIATE_TEST_SUITE_P(
    Logins, AlterLoginRefusals,
    ::testing::Values(
        Refusal{"UnknownLogin", "sa", "alter login nobody disable", 15151},
        Refusal{"ExpirationWithoutPolicy", "sa", "alter login clerk with check_policy = off, check_expiration = on",
                15122},
        Refusal{"MustChangeWithoutExpiration", "sa", "alter login clerk with password = 'Pw-new-1' must_change", 15128},
        Refusal{"PolicyOffUnderMustChange", "sa",
                "alter login clerk with password = 'Pw-new-1' must_change, check_expiration = on, check_policy = off",
                15122},
        Refusal{"MissingDefaultDatabase", "sa", "alter login clerk with default_database = nosuch", 15010},
        Refusal{"UnknownLanguage", "sa", "alter login clerk with default_language = Klingon", 15033},
        Refusal{"NameTaken", "sa", "alter login clerk with name = SA", 15025},
        Refusal{"PasswordOfAWindowsLogin", "sa", "alter login [QUORVEL\\ops] with password = 'Pw-new-1'", 15080},
        Refusal{"WindowsLoginRenamedToNoAccount", "sa", "alter login [QUORVEL\\ops] with name = ops", 15407},
        Refusal{"OwnPasswordWithoutTheOldOne", "clerk", "alter login clerk with password = 'Pw-new-1'", 15151},
        Refusal{"OwnPasswordWithAWrongOldOne", "clerk",
                "alter login clerk with password = 'Pw-new-1' old_password = 'Clerk-pw-9'", 15151},
        Refusal{"OwnMustChange", "clerk",
                "alter login clerk with password = 'Pw-new-1' old_password = 'Clerk-pw-1' must_change", 15151},
        Refusal{"DisableSelf", "clerk", "alter login clerk disable", 15151},
        Refusal{"RenameSelf", "clerk", "alter login clerk with name = teller", 15151},
        Refusal{"OwnPolicy", "clerk", "alter login clerk with check_policy = off", 15151},
        Refusal{"AnotherLoginsPassword", "clerk",
                "alter login sa with password = 'Pw-new-1' old_password = 'Sa-test-1'", 15151}),
    testsupport::caseName);

TEST_F(LoginTest, ALoginChangesItsOwnPasswordGivenTheOldOneAndItsDefaults) {
  auto clerk = as("clerk");
  EXPECT_TRUE(run("alter login clerk with password = 'Clerk-pw-2' old_password = 'Clerk-pw-1', "
                  "default_database = Sales, default_language = us_english",
                  clerk.get())
                  .errorNumbers()
                  .empty());
  EXPECT_TRUE(server->authenticate("clerk", "Clerk-pw-2"));
  EXPECT_FALSE(server->authenticate("clerk", "Clerk-pw-1"));
  EXPECT_EQ(sqlLogin("clerk").at(1), "Sales");
  EXPECT_EQ(run("select is_disabled from sys.sql_logins", clerk.get()).rows(), (Rows{{"0"}, {"0"}}))
      << "itself and sa";
}

struct SignIn : testsupport::NamedCase {
  const char* setup;     // run as sa
  const char* database;  // the connection's Initial Catalog; empty: none
  const char* answer;    // what the client is told; empty: let in
};

class SignIns : public LoginTest, public ::testing::WithParamInterface<SignIn> {};

TEST_P(SignIns, CheckInSqlServersOrder) {
  ok(GetParam().setup);
  EXPECT_EQ(signIn("clerk", GetParam().database), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Logins, SignIns,
    ::testing::Values(
        SignIn{"Disabled", "alter login clerk disable", "", "18456"},
        SignIn{"DisabledBeforeItsDatabase", "alter login clerk disable alter database Sales set offline", "Sales",
               "18456"},
        SignIn{"MustChange", "alter login clerk with check_expiration = on, password = 'Pw-new-1' must_change", "",
               "18488"},
        SignIn{"DefaultDatabaseOffline",
               "alter login clerk with default_database = Sales alter database Sales set offline", "", "4064+18456"},
        SignIn{"DefaultDatabaseOfflineWithAnInitialCatalog",
               "alter login clerk with default_database = Sales alter database Sales set offline", "master", ""},
        SignIn{"DefaultDatabaseDropped", "create database Gone alter login clerk with default_database = Gone "
                                         "drop database Gone",
               "", "4064+18456"},
        SignIn{"DefaultDatabaseDroppedWithAnInitialCatalog",
               "create database Gone alter login clerk with default_database = Gone drop database Gone", "Sales", ""},
        SignIn{"DefaultDatabaseRestoring",
               "alter login clerk with default_database = Sales backup database Sales to disk = 'D:\\SQLBAK\\s.bak' "
               "restore database Sales from disk = 'D:\\SQLBAK\\s.bak' with replace, norecovery",
               "", "4064+18456"},
        SignIn{"DefaultDatabaseWithoutAUser", "alter login clerk with default_database = inventory", "",
               "4064+18456"},
        SignIn{"InitialCatalogOffline", "alter database Sales set offline", "Sales", "4060+18456"},
        SignIn{"DefaultDatabaseOnline", "alter login clerk with default_database = Sales", "", ""}),
    testsupport::caseName);

TEST_F(LoginTest, ASingleUserDefaultDatabaseInUseRefusesTheLogin) {
  ok("alter login clerk with default_database = Sales");
  auto holder = server->openSession("sa", "Sales", 60);
  EXPECT_TRUE(run("alter database Sales set single_user", holder.get()).errorNumbers().empty());
  EXPECT_EQ(signIn("clerk"), "4064+18456");
  EXPECT_EQ(signIn("clerk", "master"), "");
}

TEST_F(LoginTest, ADisabledLoginKeepsItsSessionAndAWindowsLoginIsCheckedAlike) {
  auto clerk = as("clerk");
  ok("alter login clerk disable alter login [QUORVEL\\ops] disable");
  EXPECT_EQ(run("select suser_sname()", clerk.get()).rows(), (Rows{{"clerk"}})) << "a session already in stays";
  EXPECT_EQ(signIn("QUORVEL\\ops"), "18456");
  ok("alter login clerk enable");
  EXPECT_EQ(signIn("clerk"), "");
}

TEST_F(LoginTest, SettingsSurviveARestart) {
  ok("alter login clerk disable alter login clerk with default_database = Sales, check_expiration = on");
  const Rows before = run("select name, principal_id, sid, is_disabled, default_database_name, create_date "
                          "from sys.server_principals order by principal_id")
                          .rows();
  session.reset();
  server.reset();
  server = open();
  session = server->openSession("sa", "", 52);
  EXPECT_EQ(run("select name, principal_id, sid, is_disabled, default_database_name, create_date "
                "from sys.server_principals order by principal_id")
                .rows(),
            before);
  EXPECT_EQ(sqlLogin("clerk"), (Strings{"1", "Sales", "us_english", "1", "1"}));
}

TEST_F(LoginTest, TheCatalogueShowsLoginsRolesAndMemberships) {
  ok("alter server role dbcreator add member clerk");
  EXPECT_EQ(run("select name, type, type_desc, is_fixed_role from sys.server_principals "
                "where principal_id < 10 order by principal_id")
                .rows(),
            (Rows{{"sa", "S", "SQL_LOGIN", "0"},
                  {"public", "R", "SERVER_ROLE", "0"},
                  {"sysadmin", "R", "SERVER_ROLE", "1"},
                  {"dbcreator", "R", "SERVER_ROLE", "1"}}));
  const std::string clerk = scalar("select principal_id from sys.server_principals where name = 'clerk'");
  EXPECT_EQ(run("select role_principal_id, member_principal_id from sys.server_role_members "
                "order by role_principal_id")
                .rows(),
            (Rows{{"3", "1"}, {"9", clerk}}))
      << "sa in sysadmin, the clerk in dbcreator";
  EXPECT_EQ(run("select name, type_desc from sys.sql_logins order by name").rows(),
            (Rows{{"clerk", "SQL_LOGIN"}, {"sa", "SQL_LOGIN"}}))
      << "a Windows login is no SQL login";
  EXPECT_EQ(run("select principal_id, sid, is_fixed_role, is_policy_checked, is_expiration_checked "
                "from sys.sql_logins where name = 'sa'")
                .rows(),
            (Rows{{"1", "0x01", "0", "1", "0"}}))
      << "sys.sql_logins has sys.server_principals' columns before its own";
  EXPECT_EQ(scalar("select count(*) from sys.server_principals where principal_id > 256 and sid like '0x%'"), "2");
}

TEST_F(LoginTest, LoginPropertyAnswersForSqlLoginsItMaySee) {
  ok("alter login clerk with default_database = Sales");
  EXPECT_EQ(run("select loginproperty('clerk', 'IsLocked'), loginproperty('clerk', 'IsExpired'), "
                "loginproperty('clerk', 'IsMustChange'), loginproperty('clerk', 'DefaultDatabase'), "
                "loginproperty('clerk', 'DefaultLanguage'), loginproperty('clerk', 'BadPasswordCount'), "
                "loginproperty('clerk', 'NoSuchProperty'), loginproperty('nobody', 'IsLocked'), "
                "loginproperty('QUORVEL\\ops', 'IsLocked')")
                .rows(),
            (Rows{{"0", "0", "0", "Sales", "us_english", "0", "NULL", "NULL", "NULL"}}));
  const std::string set = scalar("select loginproperty('clerk', 'PasswordLastSetTime')");
  ok("alter login clerk with password = 'Clerk-pw-2'");
  EXPECT_NE(scalar("select loginproperty('clerk', 'PasswordLastSetTime')"), "NULL");
  EXPECT_GE(scalar("select loginproperty('clerk', 'PasswordLastSetTime')"), set);
  auto clerk = as("clerk");
  EXPECT_EQ(run("select loginproperty('sa', 'IsLocked'), loginproperty('clerk', 'IsLocked')", clerk.get()).rows(),
            (Rows{{"NULL", "0"}}))
      << "another login's properties are not the clerk's to see";
}

TEST_F(LoginTest, CreateLoginTakesTheSameOptions) {
  ok("create login auditor with password = 'Aud-pw-1' must_change, check_expiration = on, "
     "default_database = msdb, default_language = us_english");
  EXPECT_EQ(sqlLogin("auditor"), (Strings{"0", "msdb", "us_english", "1", "1"}));
  EXPECT_EQ(signIn("auditor"), "18488");
  EXPECT_EQ(run("create login a2 with password = 'Pw-1' must_change").errorNumbers(), std::vector<int>{15128});
  EXPECT_EQ(run("create login a3 with password = 'Pw-1', default_database = nosuch").errorNumbers(),
            std::vector<int>{15010});
  EXPECT_EQ(scalar("select count(*) from sys.server_principals where name in ('a2', 'a3')"), "0");
}

}  // namespace
}  // namespace enginetest
