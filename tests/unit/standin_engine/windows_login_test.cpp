// Windows logins in the engine: made FROM WINDOWS, dropped, given roles, seen by SUSER_SNAME(), SYSTEM_USER and
// sys.server_principals, kept in the store; never let in by a password.

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

class WindowsLoginTest : public EngineTest {
 protected:
  std::unique_ptr<standin::Session> as(const std::string& login) { return server->openSession(login, "", 70); }
};

TEST_F(WindowsLoginTest, ALoginFromWindowsIsFoundByItsNameInAnyCaseAndHasNoPassword) {
  ok("create login [QUORVEL\\alice] from windows with default_database = master");
  EXPECT_EQ(server->windowsLogin("quorvel\\ALICE"), "QUORVEL\\alice");
  EXPECT_EQ(server->windowsLogin("QUORVEL\\bob"), std::nullopt);
  EXPECT_FALSE(server->authenticate("QUORVEL\\alice", "")) << "a Windows login has no password to give";
  ok("create login [QUORVEL\\carol] with password = 'Carol-pw-1'");
  EXPECT_EQ(server->windowsLogin("QUORVEL\\carol"), std::nullopt) << "a SQL login of that name is not a Windows one";
  EXPECT_EQ(server->windowsLogin("sa"), std::nullopt);
}

TEST_F(WindowsLoginTest, TheSessionKnowsItsLoginAndSysServerPrincipalsShowsItsKind) {
  ok("create login [QUORVEL\\alice] from windows");
  auto alice = as("QUORVEL\\alice");
  const auto r = run("select suser_sname(), system_user, suser_name()", alice.get());
  EXPECT_EQ(r.rows(), (Rows{{"QUORVEL\\alice", "QUORVEL\\alice", "QUORVEL\\alice"}}));
  EXPECT_EQ(run("select name, type, type_desc from sys.server_principals where type <> 'R' order by name", alice.get())
                .rows(),
            (Rows{{"QUORVEL\\alice", "U", "WINDOWS_LOGIN"}, {"sa", "S", "SQL_LOGIN"}}))
      << "a login that is not sysadmin sees itself and the system login only";
  EXPECT_EQ(run("select name, type_desc from sys.server_principals where type <> 'R' order by name").rows(),
            (Rows{{"QUORVEL\\alice", "WINDOWS_LOGIN"}, {"sa", "SQL_LOGIN"}}));
}

TEST_F(WindowsLoginTest, RolesAndUsersServeAWindowsLoginAsASqlOne) {
  ok("create login [QUORVEL\\ops] from windows use Sales create user ops for login [QUORVEL\\ops] "
     "alter role db_backupoperator add member ops use master");
  auto ops = as("QUORVEL\\ops");
  EXPECT_EQ(run("backup database Sales to disk = 'D:\\SQLBAK\\w.bak'", ops.get()).errorNumbers(), (std::vector<int>{}));
  EXPECT_EQ(run("backup database inventory to disk = 'D:\\SQLBAK\\w.bak'", ops.get()).errorNumbers(),
            (std::vector<int>{262, 3013}));
  EXPECT_EQ(scalar("select is_srvrolemember('sysadmin', N'QUORVEL\\ops')"), "0");
  ok("alter server role sysadmin add member [QUORVEL\\ops]");
  EXPECT_EQ(scalar("select is_srvrolemember('sysadmin', N'QUORVEL\\ops')"), "1");
  EXPECT_EQ(scalar("select is_srvrolemember('sysadmin', N'QUORVEL\\nobody')"), "NULL");
  auto again = as("QUORVEL\\ops");
  EXPECT_EQ(run("alter database inventory set recovery simple", again.get()).errorNumbers(), (std::vector<int>{}));
}

TEST_F(WindowsLoginTest, LoginsOfBothKindsSurviveARestartAndADroppedOneStaysDropped) {
  ok("create login [QUORVEL\\alice] from windows create login [QUORVEL\\bob] from windows "
     "alter server role sysadmin add member [QUORVEL\\bob] create login clerk with password = 'Clerk-pw-1' "
     "drop login [QUORVEL\\alice]");
  session.reset();
  server.reset();
  server = open();
  EXPECT_EQ(server->windowsLogin("QUORVEL\\alice"), std::nullopt);
  EXPECT_EQ(server->windowsLogin("QUORVEL\\bob"), "QUORVEL\\bob");
  EXPECT_TRUE(server->authenticate("clerk", "Clerk-pw-1"));
  session = as("QUORVEL\\bob");
  EXPECT_EQ(scalar("select count(*) from sys.server_principals where type_desc = 'WINDOWS_LOGIN'"), "1");
  EXPECT_EQ(scalar("select is_srvrolemember('sysadmin')"), "1");
}

struct LoginRefusal : testsupport::NamedCase {
  const char* login;  // who runs the batch; empty: sa
  const char* batch;
  const char* message;
};

class LoginRefusals : public WindowsLoginTest, public testing::WithParamInterface<LoginRefusal> {};

TEST_P(LoginRefusals, AreSqlServersOwn) {
  ok("create login [QUORVEL\\alice] from windows create login clerk with password = 'Clerk-pw-1'");
  const LoginRefusal& c = GetParam();
  auto other = *c.login ? as(c.login) : nullptr;
  const auto r = run(c.batch, other ? other.get() : nullptr);
  ASSERT_EQ(r.errorNumbers().size(), 1u) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(r.messageLines().back(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, LoginRefusals,
    testing::Values(
        LoginRefusal{"no_domain", "", "create login [alice] from windows",
                     "15407: 'alice' is not a valid Windows NT name. Give the complete name: <domain\\username>."},
        LoginRefusal{"empty_user", "", "create login [QUORVEL\\] from windows",
                     "15407: 'QUORVEL\\' is not a valid Windows NT name. Give the complete name: <domain\\username>."},
        LoginRefusal{"twice", "", "create login [quorvel\\ALICE] from windows",
                     "15025: The server principal 'quorvel\\ALICE' already exists."},
        LoginRefusal{"not_sysadmin", "clerk", "create login [QUORVEL\\bob] from windows",
                     "15247: User does not have permission to perform this action."},
        LoginRefusal{"drop_unknown", "", "drop login [QUORVEL\\nobody]",
                     "15151: Cannot drop the login 'QUORVEL\\nobody', because it does not exist or you do not have "
                     "permission."},
        LoginRefusal{"drop_not_sysadmin", "clerk", "drop login [QUORVEL\\alice]",
                     "15151: Cannot drop the login 'QUORVEL\\alice', because it does not exist or you do not have "
                     "permission."},
        LoginRefusal{"drop_sa", "", "drop login sa", "15405: Cannot use the special principal 'sa'."},
        LoginRefusal{"drop_oneself", "QUORVEL\\alice", "drop login [QUORVEL\\alice]",
                     "15151: Cannot drop the login 'QUORVEL\\alice', because it does not exist or you do not have "
                     "permission."}),
    testsupport::caseName);

TEST_F(WindowsLoginTest, ASysadminCannotDropItsOwnLoginWhileLoggedIn) {
  ok("create login [QUORVEL\\admin] from windows alter server role sysadmin add member [QUORVEL\\admin]");
  auto admin = as("QUORVEL\\admin");
  EXPECT_EQ(run("drop login [QUORVEL\\admin]", admin.get()).messageLines(),
            (Strings{"15434: Could not drop login 'QUORVEL\\admin' as the user is currently logged in."}));
  ok("drop login [QUORVEL\\admin]");
  EXPECT_EQ(server->windowsLogin("QUORVEL\\admin"), std::nullopt);
}

}  // namespace
}  // namespace enginetest
