// Availability groups through FreeTDS's tsql, a client independent of the tool: a stand-in started with --hadr
// as the primary of a group, one without it, and one as a secondary.

#include <gtest/gtest.h>

#include "standin_server.h"
#include "tsql_client.h"

namespace standintsql {
namespace {

using testsupport::StandinOptions;
using testsupport::StandinServer;
using testsupport::runTsql;

StandinOptions withHadr(bool hadr) {
  StandinOptions o;
  o.seedDemo = true;
  if (hadr) o.extraArguments = {"--hadr"};
  return o;
}

const std::string CreateGroup =
    "backup database Sales to disk = 'D:\\SQLBAK\\sales.bak' with init\n"
    "create availability group ag1 with (cluster_type = none) for database Sales replica on "
    "N'STANDIN' with (endpoint_url = N'tcp://primary:5022', availability_mode = synchronous_commit, "
    "failover_mode = manual, seeding_mode = manual), N'SECOND' with (endpoint_url = N'tcp://second:5022', "
    "availability_mode = synchronous_commit, failover_mode = manual, seeding_mode = manual, "
    "secondary_role (allow_connections = no))\n";

TEST(AvailabilityTsql, PrimaryKeepsItsDatabaseFull) {
  StandinServer server(withHadr(true));
  const std::string out = runTsql(server, CreateGroup +
                                              "go\nalter database Sales set recovery simple\ngo\n"
                                              "select recovery_model_desc, log_reuse_wait_desc from sys.databases "
                                              "where name = 'Sales'");
  EXPECT_NE(out.find("Msg 1468 (severity 16, state 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("because it is involved in a database mirroring session or an availability group."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Msg 5069 (severity 16, state 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("FULL\tAVAILABILITY_REPLICA"), std::string::npos) << out;
}

TEST(AvailabilityTsql, WithoutHadrTheGroupIsRefused) {
  StandinServer server(withHadr(false));
  const std::string out = runTsql(server, CreateGroup + "go\nselect count(*) from sys.availability_groups");
  EXPECT_NE(out.find("Msg 35221 (severity 16, state 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("Always On Availability Groups replica manager is disabled"), std::string::npos) << out;
}

TEST(AvailabilityTsql, SecondaryIsNotReadableAndBacksUpItsLog) {
  StandinServer server(withHadr(true));
  const std::string out = runTsql(
      server,
      "backup database Sales to disk = 'D:\\SQLBAK\\s.bak' with init\n"
      "drop database Sales\n"
      "restore database Sales from disk = 'D:\\SQLBAK\\s.bak' with norecovery\n"
      "alter availability group ag1 join with (cluster_type = none)\n"
      "alter database Sales set hadr availability group = ag1\n"
      "go\nuse Sales\ngo\n"
      "backup database Sales to disk = 'D:\\SQLBAK\\f.bak' with init\n"
      "go\nbackup log Sales to disk = 'D:\\SQLBAK\\l.bak' with init\n");
  EXPECT_NE(out.find("Msg 976 (severity 14, state 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("Msg 3059 (severity 16, state 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("BACKUP LOG successfully processed"), std::string::npos) << out;
}

}  // namespace
}  // namespace standintsql
