// quorvel-cli over a primary and a secondary replica of an availability group, each holding a group database
// between two ordinary ones: every refused database named with the server's words, every other one done, and
// nothing left in SIMPLE that was FULL.

#include "cli_process.h"
#include "data_link_file.h"
#include "odbc_client.h"
#include "server_databases.h"
#include "standin_server.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

using clitest::CliResult;
using clitest::runCli;
using testing::HasSubstr;
using testsupport::OdbcClient;
using testsupport::StandinServer;

namespace availabilitycli {
namespace {

namespace fs = std::filesystem;

const testsupport::SizedFiles Sized;
const char* const Databases[] = {"a_fine", "b_group", "z_fine"};

testsupport::StandinOptions hadr() {
  testsupport::StandinOptions o;
  o.extraArguments = {"--hadr"};
  return o;
}

// One replica's server, its databases made and grown; the group is the test's to make.
struct Replica {
  Replica() : server(hadr()), admin(server.odbcConnectionString()) {
    testsupport::writeDataLinkFile(link(), testsupport::sqlLoginInitString(server));
    fs::create_directories(server.stateDir() / "disks" / "D" / "SQLBAK");
    for (const char* name : Databases) {
      testsupport::createDatabase(admin, name, Sized);
      testsupport::growLog(admin, name, 2000);
      admin.run(std::string("BACKUP DATABASE ") + name + " TO DISK = 'D:\\" + name + ".bak' WITH INIT");
    }
  }
  fs::path link() const { return fs::path(dir.path().toStdString()) / "replica.udl"; }
  CliResult cli(QStringList arguments) {
    arguments.prepend(QString::fromStdString(link().string()));
    arguments.prepend(QStringLiteral("--data-link"));
    for (const char* name : Databases) arguments << QString::fromLatin1(name);
    return runCli(arguments, clitest::withoutPassword());
  }
  QTemporaryDir dir;
  StandinServer server;
  OdbcClient admin;
};

std::map<std::string, nlohmann::json> outcomes(const std::string& out) {
  std::map<std::string, nlohmann::json> reported;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    if (!line.starts_with("{")) continue;
    const nlohmann::json record = nlohmann::json::parse(line);
    reported[record.at("database").get<std::string>()] = record;
  }
  return reported;
}

const std::string InGroup =
    "Msg 1468: The operation cannot be performed on database \"b_group\" because it is involved in a database "
    "mirroring session or an availability group.";
const std::string NotReadable =
    "Msg 976: The target database, 'b_group', is participating in an availability group and is currently not "
    "accessible for queries.";
const std::string NotOnSecondary =
    "Msg 3059: This BACKUP or RESTORE command is not supported on a database mirror or secondary replica.";

class AvailabilityCli : public testing::Test {
 protected:
  AvailabilityCli() {
    primary.admin.run("CREATE AVAILABILITY GROUP ag1 WITH (CLUSTER_TYPE = NONE) FOR DATABASE b_group REPLICA ON "
                      "N'STANDIN' WITH (ENDPOINT_URL = N'tcp://primary:5022', AVAILABILITY_MODE = SYNCHRONOUS_COMMIT, "
                      "FAILOVER_MODE = MANUAL, SEEDING_MODE = MANUAL), N'SECOND' WITH (ENDPOINT_URL = "
                      "N'tcp://second:5022', AVAILABILITY_MODE = SYNCHRONOUS_COMMIT, FAILOVER_MODE = MANUAL, "
                      "SEEDING_MODE = MANUAL, SECONDARY_ROLE (ALLOW_CONNECTIONS = NO))");
    secondary.admin.run("RESTORE DATABASE b_group FROM DISK = 'D:\\b_group.bak' WITH REPLACE, NORECOVERY "
                        "ALTER AVAILABILITY GROUP ag1 JOIN WITH (CLUSTER_TYPE = NONE) "
                        "ALTER DATABASE b_group SET HADR AVAILABILITY GROUP = ag1");
  }
  void expectAllFull(Replica& replica) {
    for (const char* name : Databases) EXPECT_EQ(testsupport::recovery(replica.admin, name), "FULL") << name;
  }
  Replica primary, secondary;
};

TEST_F(AvailabilityCli, CleanupNamesTheGroupDatabaseOnEachReplicaAndDoesTheOthers) {
  const long aBefore = testsupport::logSize(primary.admin, "a_fine");
  const CliResult onPrimary = primary.cli({QStringLiteral("--report"), QStringLiteral("json"), QStringLiteral("clean")});
  EXPECT_EQ(onPrimary.exitCode, 1);
  EXPECT_THAT(onPrimary.err, HasSubstr("quorvel-cli: b_group was refused: " + InGroup));
  auto reported = outcomes(onPrimary.out);
  EXPECT_EQ(reported["a_fine"].at("outcome"), "done");
  EXPECT_EQ(reported["b_group"].at("outcome"), "refused");
  EXPECT_EQ(reported["b_group"].at("errors").at(0).at("number"), 1468);
  EXPECT_EQ(reported["z_fine"].at("outcome"), "done");
  EXPECT_LT(testsupport::logSize(primary.admin, "a_fine"), aBefore);
  expectAllFull(primary);

  const CliResult onSecondary = secondary.cli({QStringLiteral("--report"), QStringLiteral("json"),
                                               QStringLiteral("clean")});
  EXPECT_EQ(onSecondary.exitCode, 1);
  EXPECT_THAT(onSecondary.err, HasSubstr("quorvel-cli: b_group was refused: " + NotReadable));
  reported = outcomes(onSecondary.out);
  EXPECT_EQ(reported["a_fine"].at("outcome"), "done");
  EXPECT_EQ(reported["b_group"].at("outcome"), "refused");
  EXPECT_EQ(reported["z_fine"].at("outcome"), "done");
  expectAllFull(secondary);
}

TEST_F(AvailabilityCli, BackupsTheSecondaryRefusesAreNamedAndItsLogIsBackedUp) {
  for (const char* kind : {"full", "diff"}) {
    const CliResult run = secondary.cli({QStringLiteral("backup"), QStringLiteral("--kind"), QString::fromLatin1(kind),
                                         QStringLiteral("--folder"), QStringLiteral("D:\\SQLBAK")});
    EXPECT_EQ(run.exitCode, 1) << kind;
    EXPECT_THAT(run.err, HasSubstr("quorvel-cli: b_group was refused: " + NotOnSecondary)) << kind;
    EXPECT_TRUE(run.out.ends_with("\n2 databases done, 1 refused\n")) << kind << run.out;
  }
  const CliResult log = secondary.cli({QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("log"),
                                       QStringLiteral("--folder"), QStringLiteral("D:\\SQLBAK")});
  EXPECT_EQ(log.exitCode, 0) << log.err;
  EXPECT_TRUE(log.out.ends_with("\n3 databases done\n")) << log.out;

  const CliResult onPrimary = primary.cli({QStringLiteral("backup"), QStringLiteral("--kind"),
                                           QStringLiteral("diff"), QStringLiteral("--folder"),
                                           QStringLiteral("D:\\SQLBAK")});
  EXPECT_EQ(onPrimary.exitCode, 0) << onPrimary.err;
}

}  // namespace
}  // namespace availabilitycli
