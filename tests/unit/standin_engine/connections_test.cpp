// sys.dm_exec_connections: each session's connection as the TDS layer described it, shown to sysadmin for every
// session and refused to any other login, its own row included, as SQL Server refuses it without VIEW SERVER STATE.

#include "engine_fixture.h"

namespace enginetest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

const char* const Columns =
    "select session_id, net_transport, protocol_type, encrypt_option, auth_scheme from sys.dm_exec_connections";

TEST_F(EngineTest, ConnectionsShowEachSessionsEncryptionAndAuthenticationToSysadmin) {
  // The fixture's own session (51) came over no connection of the TDS layer: unencrypted, a SQL login.
  auto windows = server->openSession("sa", "", 60, {true, "KERBEROS"});
  auto encrypted = server->openSession("sa", "", 70, {true, "SQL"});
  EXPECT_EQ(run(std::string(Columns) + " order by session_id", encrypted.get()).rows(),
            (Rows{{"51", "TCP", "TSQL", "FALSE", "SQL"},
                  {"60", "TCP", "TSQL", "TRUE", "KERBEROS"},
                  {"70", "TCP", "TSQL", "TRUE", "SQL"}}));
  EXPECT_EQ(run("select encrypt_option from sys.dm_exec_connections where session_id = @@SPID", windows.get()).rows(),
            (Rows{{"TRUE"}}));
  windows.reset();
  EXPECT_EQ(run("select count(*) from sys.dm_exec_connections").rows(), (Rows{{"2"}})) << "an ended session goes";
}

TEST_F(EngineTest, ConnectionsAreRefusedToALoginWithoutTheServersState) {
  ok("create login clerk with password = 'Clerk-pw-1'");
  auto clerk = server->openSession("clerk", "", 70, {true, "SQL"});
  const auto r = run("select encrypt_option from sys.dm_exec_connections where session_id = @@SPID", clerk.get());
  EXPECT_EQ(r.errorNumbers(), (std::vector<int>{300, 297}));
  EXPECT_EQ(r.messages().front().text,
            "VIEW SERVER STATE permission was denied on object 'server', database 'master'.");
  EXPECT_TRUE(r.rows().empty());
}

}  // namespace
}  // namespace enginetest
