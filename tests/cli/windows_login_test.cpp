// quorvel-cli with a Windows login, as a systemd timer runs it: the job's own keytab (KRB5_CLIENT_KTNAME) in place
// of a password, against a stand-in of a Kerberos realm of the test's own.

#include "cli_process.h"
#include "data_link_file.h"
#include "odbc_client.h"
#include "windows_login_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

using testing::HasSubstr;
using testsupport::KerberosRealm;
using testsupport::OdbcClient;
using testsupport::WindowsLoginServer;

namespace {

namespace fs = std::filesystem;

using clitest::CliResult;

class CliWindowsLogin : public testing::Test {
 protected:
  void SetUp() override {
    if (!KerberosRealm::available()) GTEST_SKIP() << "the MIT KDC is not installed (scripts/setup installs it)";
    scene = std::make_unique<WindowsLoginServer>();
    scene->createWindowsLogin("QUORVEL\\backup", true);
    scene->realm().addPrincipal("backup");
    keytab = scene->realm().folder() / "backup.keytab";
    scene->realm().exportKeys("backup", keytab);
    fs::create_directories(scene->server().stateDir() / "disks" / "D" / "SQLBAK");
    testsupport::writeDataLinkFile(link(), "Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=master;"
                                           "Data Source=127.0.0.1," + std::to_string(scene->server().port()));
  }

  fs::path link() const { return fs::path(dir.path().toStdString()) / "backup.udl"; }

  // The job's environment: the realm's configuration, no ticket of the caller's, no password.
  QProcessEnvironment jobEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUORVEL_PASSWORD"));
    environment.insert(QStringLiteral("KRB5CCNAME"), QStringLiteral("MEMORY:"));
    return environment;
  }

  CliResult cli(const QStringList& arguments, const QProcessEnvironment& environment) {
    return clitest::runCli(QStringList{QStringLiteral("--data-link"), QString::fromStdString(link().string())} +
                               arguments,
                           environment);
  }

  QTemporaryDir dir;
  std::unique_ptr<WindowsLoginServer> scene;
  fs::path keytab;
};

}  // namespace

TEST_F(CliWindowsLogin, AJobWithAKeytabBacksUpWithoutTicketOrPassword) {
  OdbcClient sa(scene->server().odbcConnectionString());
  sa.run("create database Payroll");
  QProcessEnvironment environment = jobEnvironment();
  environment.insert(QStringLiteral("KRB5_CLIENT_KTNAME"), QString::fromStdString("FILE:" + keytab.string()));
  const CliResult run = cli({QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("full"),
                           QStringLiteral("--user-databases")},
                          environment);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("BACKUP DATABASE successfully processed"));
  EXPECT_EQ(sa.scalar("select count(*) from msdb.dbo.backupset where database_name = 'Payroll'"), "1");
  const CliResult list = cli({QStringLiteral("list")}, environment);
  EXPECT_THAT(list.out, HasSubstr("master\n"));
}

TEST_F(CliWindowsLogin, WithoutTicketOrKeytabItSaysSoAndAsksForNoPassword) {
  const CliResult run = cli({QStringLiteral("list")}, jobEnvironment());
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_THAT(run.err, HasSubstr("没有 Kerberos 票据"));
  EXPECT_THAT(run.err, HasSubstr("kinit"));
  EXPECT_THAT(run.err, testing::Not(HasSubstr("QUORVEL_PASSWORD")));
  EXPECT_EQ(run.out, "");
}
