// sys.dm_exec_sessions beside sys.dm_exec_connections: each session as its login and LOGIN7 made it, shown in
// full to a holder of VIEW SERVER STATE and to any other login only its own; and GRANT VIEW SERVER STATE, which
// opens both views.

#include "engine_fixture.h"

namespace enginetest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

standin::ConnectionFacts fromTsql(int clientPort) {
  standin::ConnectionFacts facts;
  facts.hostName = "ws17";
  facts.programName = "TSQL";
  facts.hostProcessId = 4242;
  facts.clientInterface = "DB-Library";
  facts.clientAddress = "127.0.0.1";
  facts.clientPort = clientPort;
  facts.localAddress = "127.0.0.1";
  facts.localPort = 1433;
  return facts;
}

class SessionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ok("create login clerk with password = 'Clerk-pw-1' create login auditor with password = 'Auditor-pw-1'");
    clerk = server->openSession("clerk", "", 60, fromTsql(50001));
    auditor = server->openSession("auditor", "", 61, fromTsql(50002));
  }
  void TearDown() override {
    clerk.reset();
    auditor.reset();
    EngineTest::TearDown();
  }
  std::unique_ptr<standin::Session> clerk, auditor;
};

const char* const SessionColumns =
    "select session_id, host_name, program_name, client_interface_name, login_name, original_login_name, status, "
    "database_id, authenticating_database_id, is_user_process from sys.dm_exec_sessions order by session_id";

TEST_F(SessionsTest, SysadminSeesEverySessionAsItsLoginAndItsClientMadeIt) {
  ok("use msdb");
  EXPECT_EQ(run(SessionColumns).rows(),
            (Rows{{"51", "", "", "", "sa", "sa", "running", "4", "1", "1"},
                  {"60", "ws17", "TSQL", "DB-Library", "clerk", "clerk", "sleeping", "1", "1", "1"},
                  {"61", "ws17", "TSQL", "DB-Library", "auditor", "auditor", "sleeping", "1", "1", "1"}}));
  EXPECT_EQ(run("select count(*) from sys.dm_exec_sessions s where s.login_time > 0").rows(), (Rows{{"3"}}));
  EXPECT_EQ(run("select client_net_address, client_tcp_port, local_net_address, local_tcp_port "
                "from sys.dm_exec_connections where session_id >= 60 order by session_id")
                .rows(),
            (Rows{{"127.0.0.1", "50001", "127.0.0.1", "1433"}, {"127.0.0.1", "50002", "127.0.0.1", "1433"}}));
  EXPECT_EQ(run("select client_net_address, client_tcp_port from sys.dm_exec_connections where session_id = 51")
                .rows(),
            (Rows{{"NULL", "NULL"}}))
      << "a session that came over no socket has no addresses";
}

TEST_F(SessionsTest, AWindowsLoginIsShownByItsDomainAndUserAndASqlLoginByNeither) {
  ok("create login [CORP\\ann] from windows");
  standin::ConnectionFacts kerberos = fromTsql(50003);
  kerberos.authScheme = "KERBEROS";
  auto ann = server->openSession("CORP\\ann", "", 62, kerberos);
  EXPECT_EQ(run("select session_id, host_process_id, nt_domain, nt_user_name from sys.dm_exec_sessions "
                "where session_id >= 60 order by session_id")
                .rows(),
            (Rows{{"60", "4242", "NULL", "NULL"}, {"61", "4242", "NULL", "NULL"}, {"62", "4242", "CORP", "ann"}}));
}

TEST_F(SessionsTest, ALoginWithoutTheServersStateSeesItsOwnSessionAndNoConnection) {
  EXPECT_EQ(run("select session_id, login_name, status from sys.dm_exec_sessions", clerk.get()).rows(),
            (Rows{{"60", "clerk", "running"}}));
  EXPECT_EQ(run("select count(*) from sys.dm_exec_sessions where session_id <> @@SPID", clerk.get()).rows(),
            (Rows{{"0"}}));
  EXPECT_EQ(run("select session_id from sys.dm_exec_connections", clerk.get()).errorNumbers(),
            (std::vector<int>{300, 297}));
}

TEST_F(SessionsTest, GrantOfViewServerStateOpensBothViewsToThatLoginAlone) {
  ok("grant view server state to [Clerk]");
  EXPECT_EQ(run("select session_id from sys.dm_exec_sessions order by session_id", clerk.get()).rows(),
            (Rows{{"51"}, {"60"}, {"61"}}));
  EXPECT_EQ(run("select encrypt_option from sys.dm_exec_connections where session_id = @@SPID", clerk.get()).rows(),
            (Rows{{"FALSE"}}));
  EXPECT_EQ(run("select session_id from sys.dm_exec_sessions", auditor.get()).rows(), (Rows{{"61"}}));
}

TEST_F(SessionsTest, GrantIsRefusedToOtherLoginsAndForWhatThisServerDoesNotGrant) {
  const auto denied = run("grant view server state to auditor", clerk.get());
  EXPECT_EQ(denied.errorNumbers(), (std::vector<int>{4613}));
  EXPECT_EQ(denied.messages().front().text, "Grantor does not have GRANT permission.");
  EXPECT_EQ(run("select count(*) from sys.dm_exec_sessions", auditor.get()).rows(), (Rows{{"1"}}));

  const auto missing = run("grant view server state to nobody");
  EXPECT_EQ(missing.errorNumbers(), (std::vector<int>{15151}));
  EXPECT_EQ(missing.messages().front().text,
            "Cannot find the login 'nobody', because it does not exist or you do not have permission.");
  EXPECT_EQ(run("grant alter any login to clerk").errorNumbers(), (std::vector<int>{40517}));
  EXPECT_EQ(run("grant select on sys.databases to clerk").errorNumbers(), (std::vector<int>{40517}));
}

}  // namespace
}  // namespace enginetest
