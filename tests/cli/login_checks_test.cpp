// quorvel-cli against the server's sign-in checks: a disabled login, and a login whose default database is
// offline, are refusals of the connection like any other (exit code 3), told in the server's own words; a data
// link that names its Initial Catalog gets past the default database, as SQL Server lets it.

#include "cli_process.h"
#include "data_link_file.h"
#include "odbc_client.h"
#include "standin_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>

using clitest::CliResult;
using clitest::runCli;
using testing::HasSubstr;
using testing::Not;
using testsupport::OdbcClient;
using testsupport::StandinOptions;
using testsupport::StandinServer;

namespace {

namespace fs = std::filesystem;

StandinOptions demo() {
  StandinOptions o;
  o.seedDemo = true;
  return o;
}

class CliLoginChecks : public testing::Test {
 protected:
  CliLoginChecks() : server(demo()), admin(server.odbcConnectionString()) {
    admin.run("create login clerk with password = 'Clerk-pw-1', default_database = Sales "
              "use Sales create user clerk for login clerk use master");
  }

  // A data link of the clerk, with the Initial Catalog given or none at all.
  CliResult list(const std::string& initialCatalog, const std::string& password = "Clerk-pw-1") {
    const std::string catalog = initialCatalog.empty() ? "" : ";Initial Catalog=" + initialCatalog;
    const fs::path link = fs::path(dir.path().toStdString()) / "clerk.udl";
    testsupport::writeDataLinkFile(link, "Provider=SQLOLEDB.1;Password=" + password + ";Persist Security Info=True;"
                                         "User ID=clerk" + catalog + ";Data Source=127.0.0.1," +
                                             std::to_string(server.port()));
    return runCli({QStringLiteral("--data-link"), QString::fromStdString(link.string()), QStringLiteral("list")});
  }

  QTemporaryDir dir;
  StandinServer server;
  OdbcClient admin;
};

TEST_F(CliLoginChecks, ADisabledLoginIsRefusedAsAWrongPasswordIs) {
  ASSERT_EQ(list("master").exitCode, 0);
  admin.run("alter login clerk disable");
  const CliResult refused = list("master");
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_THAT(refused.err, HasSubstr("Login failed for user 'clerk'"));
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, list("master", "Clerk-pw-9").err) << "the same words as for a wrong password";
}

TEST_F(CliLoginChecks, ADefaultDatabaseOfflineRefusesALinkWithoutAnInitialCatalogOnly) {
  admin.run("alter database Sales set offline");
  const CliResult refused = list("");
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_THAT(refused.err, HasSubstr("Cannot open user default database. Login failed."));
  EXPECT_EQ(refused.out, "");
  const CliResult listed = list("master");
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("master"));
  EXPECT_THAT(listed.err, Not(HasSubstr("Login failed")));
}

}  // namespace
