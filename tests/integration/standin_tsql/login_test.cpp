// FreeTDS's tsql, a client independent of ODBC and of the tool, against the sign-in checks: what SQL Server tells
// a client whose login is disabled, must change its password, or has a default database it cannot open.

#include <gtest/gtest.h>

#include "odbc_client.h"
#include "standin_server.h"
#include "tsql_client.h"

namespace standintsql {
namespace {

using testsupport::OdbcClient;
using testsupport::runTsql;
using testsupport::StandinOptions;
using testsupport::StandinServer;
using testsupport::TsqlLogin;

bool has(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

TEST(StandinTsqlLogins, EachRefusalIsSqlServersAndAnInitialCatalogGetsPastTheDefaultDatabase) {
  StandinOptions options;
  options.seedDemo = true;
  StandinServer server(options);
  OdbcClient sa(server.odbcConnectionString());
  sa.run("create login clerk with password = 'Clerk-pw-1', default_database = Sales, check_expiration = on "
         "use Sales create user clerk for login clerk use master");
  const TsqlLogin clerk{"clerk", "Clerk-pw-1", ""};
  const std::string query = "select 'in:' + db_name()";

  EXPECT_TRUE(has(runTsql(server, query, clerk), "in:Sales")) << "the default database";

  sa.run("alter login clerk disable");
  std::string out = runTsql(server, query, clerk);
  EXPECT_TRUE(has(out, "Msg 18456 (severity 14, state 1)")) << out;
  EXPECT_TRUE(has(out, "Login failed for user 'clerk'.")) << out;
  EXPECT_FALSE(has(out, "disabled")) << "the client learns no more than for a wrong password: " << out;
  EXPECT_FALSE(has(out, "in:"));
  sa.run("alter login clerk enable");

  sa.run("alter database Sales set offline");
  out = runTsql(server, query, clerk);
  EXPECT_TRUE(has(out, "Msg 4064 (severity 11, state 1)")) << out;
  EXPECT_TRUE(has(out, "Cannot open user default database. Login failed.")) << out;
  EXPECT_TRUE(has(out, "Msg 18456")) << out;
  EXPECT_TRUE(has(runTsql(server, query, {"clerk", "Clerk-pw-1", "master"}), "in:master"))
      << "the Initial Catalog takes precedence";
  sa.run("alter database Sales set online");

  sa.run("alter login clerk with password = 'Clerk-pw-2' must_change");
  out = runTsql(server, query, {"clerk", "Clerk-pw-2", ""});
  EXPECT_TRUE(has(out, "Msg 18488 (severity 14, state 1)")) << out;
  EXPECT_TRUE(has(out, "Reason: The password of the account must be changed.")) << out;
  EXPECT_FALSE(has(out, "in:"));
}

}  // namespace
}  // namespace standintsql
