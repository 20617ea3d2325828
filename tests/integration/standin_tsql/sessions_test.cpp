// The sessions' views and the server's properties as FreeTDS's tsql, a client of its own, reads them: the names
// tsql's LOGIN7 carries, the socket it came over, and one release wherever a client reads it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "standin_server.h"
#include "tsql_client.h"

namespace standintsql {
namespace {

using testsupport::StandinOptions;
using testsupport::StandinServer;
using testsupport::runTsql;

std::string machineName() {
  char name[HOST_NAME_MAX + 1] = {};
  ::gethostname(name, sizeof name);
  return name;
}

TEST(StandinTsqlSessions, OwnSessionShowsWhatTsqlSentAndTheSocketItCameOver) {
  StandinServer server{StandinOptions{}};
  const std::string session = runTsql(
      server,
      "select '<' + host_name + '|' + program_name + '|' + client_interface_name + '|' + login_name + '|' + status + "
      "'>' from sys.dm_exec_sessions where session_id = @@SPID");
  // tsql names itself TSQL, and its library TDS-Library; the host is this machine's name.
  EXPECT_NE(session.find("<" + machineName() + "|TSQL|TDS-Library|sa|running>"), std::string::npos) << session;

  const std::string connection = runTsql(
      server,
      "select '<' + client_net_address + '|' + local_net_address + '|' + net_transport + '|' + auth_scheme + '|' + "
      "encrypt_option + '|' + cast(local_tcp_port as varchar(10)) + '|' + "
      "cast(case when client_tcp_port between 1 and 65535 then 'client port' end as varchar(20)) + '>' "
      "from sys.dm_exec_connections where session_id = @@SPID");
  EXPECT_NE(connection.find("<127.0.0.1|127.0.0.1|TCP|SQL|FALSE|" + std::to_string(server.port()) + "|client port>"),
            std::string::npos)
      << connection;
}

TEST(StandinTsqlSessions, VersionAndPropertiesNameOneRelease) {
  StandinServer server{StandinOptions{}};
  const std::string out = runTsql(
      server,
      "select '<' + cast(SERVERPROPERTY('ProductVersion') as varchar(20)) + '|' + "
      "cast(SERVERPROPERTY('ProductLevel') as varchar(10)) + '|' + cast(SERVERPROPERTY('EngineEdition') as varchar(3)) "
      "+ '|' + isnull(cast(SERVERPROPERTY('InstanceName') as varchar(20)), 'default') + '>'\ngo\nselect @@VERSION");
  EXPECT_NE(out.find("<15.0.2000.5|RTM|3|default>"), std::string::npos) << out;
  EXPECT_NE(out.find("Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64)"), std::string::npos) << out;
}

}  // namespace
}  // namespace standintsql
