// The tool with a data link that says Integrated Security=SSPI, against a stand-in of a Kerberos realm of the
// test's own: it connects on the caller's ticket and never asks for a password, lists, cleans and backs up, and
// says in its own words why a Windows login could not be made.

#include "connection/database_list.h"
#include "datalink-editor/query_server_checks.h"
#include "dataaccess/error.h"
#include "dataaccess/query.h"
#include "qt_edge/qt_text.h"
#include "text/unicode.h"
#include "maintenance/backup.h"
#include "maintenance/log_cleanup.h"

#include "data_link_file.h"
#include "odbc_client.h"
#include "raised_error.h"
#include "standin_journal.h"
#include "windows_login_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using testsupport::KerberosRealm;
using testsupport::OdbcClient;
using testsupport::StandinServer;
using testsupport::WindowsLoginServer;
using testsupport::errorRaised;

namespace {

namespace fs = std::filesystem;

std::string integratedInitString(int port) {
  return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=master;"
         "Data Source=127.0.0.1," + std::to_string(port);
}

struct Names : connection::DatabaseNames {
  void clear() override { names.clear(); }
  void append(const std::u16string& name) override { names << qtedge::toQString(name); }
  QStringList names;
};

class WindowsLoginTool : public testing::Test {
 protected:
  void SetUp() override {
    if (!KerberosRealm::available()) GTEST_SKIP() << "the MIT KDC is not installed (scripts/setup installs it)";
    ASSERT_TRUE(folder.isValid());
    dataaccess::initializeEnvironment();
  }

  // The query of the tool on a data link file of integrated security for the port; a prompt fails the test.
  QString pointAt(int port) {
    const fs::path udl = folder.path().toStdString() + "/windows.udl";
    testsupport::writeDataLinkFile(udl, integratedInitString(port));
    const QString link = QStringLiteral("FILE NAME=") + QString::fromStdString(udl.string());
    query.setPasswordPrompt([](const std::u16string&, const std::u16string&) -> std::optional<std::u16string> {
      ADD_FAILURE() << "a Windows login asked for a password";
      return std::nullopt;
    });
    query.setConnectionString(qtedge::toU16String(link));
    return link;
  }

  // What connecting says, exactly.
  std::string connectError(int port) {
    pointAt(port);
    query.addSql(u"select 1");
    const auto error = errorRaised([&] { query.open(); });
    return error ? text::toUtf8(error->message()) : "(connected)";
  }

  static std::string server(int port) { return "127.0.0.1," + std::to_string(port); }

  QTemporaryDir folder;
  dataaccess::Query query;
};

}  // namespace

TEST_F(WindowsLoginTool, ListsCleansAndBacksUpOnTheTicketWithoutAPassword) {
  testsupport::StandinOptions demo;
  demo.seedDemo = true;
  WindowsLoginServer scene(demo);
  scene.createWindowsLogin("QUORVEL\\dba", true);
  scene.realm().addUserWithTicket("dba");
  const QString link = pointAt(scene.server().port());

  Names list;
  connection::pointAtDataLink(query, qtedge::toU16String(link));
  connection::readDatabaseNames(query, list);
  EXPECT_TRUE(list.names.contains(QStringLiteral("Sales"))) << list.names.join(u',').toStdString();
  EXPECT_EQ(maintenance::cleanLogs(query, {{u"Sales", true}}), maintenance::LogCleanupSucceeded);
  EXPECT_EQ(maintenance::backUp(query, {{u"Sales", true}}, u"D:\\SQLBAK", maintenance::bkFull),
            maintenance::BackupSucceeded);
  OdbcClient sa(scene.server().odbcConnectionString());
  EXPECT_EQ(sa.scalar("select count(*) from msdb.dbo.backupset where database_name = 'Sales'"), "1");

  // A connection that was lost is made again on the ticket, still without a password.
  scene.server().restart();
  query.clearSql();
  query.addSql(u"select suser_sname() as who");
  EXPECT_THROW(query.open(), dataaccess::Error) << "the first call after a restart finds the connection lost";
  query.open();
  EXPECT_EQ(query.fieldByName(u"who"), u"QUORVEL\\dba");

  // The data link editor's "测试连接" goes the same way.
  datalinkeditor::QueryServerChecks editor;
  EXPECT_NO_THROW(editor.testConnection(QString::fromStdString(integratedInitString(scene.server().port()))));
}

TEST_F(WindowsLoginTool, WithoutATicketSaysThatKinitGetsOne) {
  WindowsLoginServer scene;
  scene.createWindowsLogin("QUORVEL\\alice");
  const int port = scene.server().port();
  EXPECT_EQ(connectError(port), "没有 Kerberos 票据，无法以 Windows 身份（集成安全）登录服务器“" + server(port) +
                                    "”，请先用 kinit 用户名@域 获取票据，再连接");
}

TEST_F(WindowsLoginTool, AnExpiredTicketSaysWhoseAndToRenewIt) {
  WindowsLoginServer scene;
  scene.createWindowsLogin("QUORVEL\\alice");
  const fs::path keytab = scene.realm().addUserWithTicket("alice");
  scene.realm().obtainTicket("alice", keytab, std::chrono::seconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const int port = scene.server().port();
  EXPECT_EQ(connectError(port), "alice@QUORVEL.TEST 的 Kerberos 票据已过期，无法以 Windows 身份（集成安全）登录服务器“" +
                                    server(port) + "”，请用 kinit 重新获取票据，再连接");
}

TEST_F(WindowsLoginTool, AServerWhosePrincipalTheKdcDoesNotKnowIsNamedWithIt) {
  KerberosRealm realm;
  realm.addUserWithTicket("alice");
  StandinServer server;
  const int port = server.port();
  EXPECT_EQ(connectError(port), "Kerberos 的 KDC 中没有服务器“" + WindowsLoginTool::server(port) +
                                    "”的服务主体 MSSQLSvc/127.0.0.1:" + std::to_string(port) +
                                    "@QUORVEL.TEST，无法为它取得票据，请让域管理员为 SQL Server 的服务帐户注册这个服务主体名称"
                                    "（SPN），或者在数据链接中使用服务器注册时的完整名称和端口");
}

TEST_F(WindowsLoginTool, ARefusedWindowsLoginNamesTheLoginAndTheTicket) {
  WindowsLoginServer scene;
  scene.realm().addUserWithTicket("bob");
  const int port = scene.server().port();
  EXPECT_EQ(connectError(port), "服务器“" + server(port) +
                                    "”拒绝了 Windows 登录（本机的 Kerberos 身份为 bob@QUORVEL.TEST）：Login failed for "
                                    "user 'QUORVEL\\bob'，请让服务器的管理员为这个 Windows 帐户创建登录（CREATE LOGIN … "
                                    "FROM WINDOWS）");
  const auto error = errorRaised([&] { query.open(); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->nativeError(), 18456);
}

TEST_F(WindowsLoginTool, ATicketTheServerCannotVerifyNamesItsServicePrincipal) {
  KerberosRealm realm;
  realm.addUserWithTicket("alice");
  StandinServer server;  // no keytab: it verifies no ticket
  const int port = server.port();
  realm.addSqlService(port, realm.folder() / "elsewhere.keytab");
  EXPECT_EQ(connectError(port),
            "服务器“" + WindowsLoginTool::server(port) +
                "”不接受 Windows 登录（本机的 Kerberos 身份为 alice@QUORVEL.TEST）：Login failed. The login is from an "
                "untrusted domain and cannot be used with Integrated authentication，服务器无法验证这张票据：它可能没有服务主体 "
                "MSSQLSvc/127.0.0.1:" + std::to_string(port) +
                "@QUORVEL.TEST 的当前密钥，或者不信任这个域，请让服务器的管理员检查它的 Kerberos 设置");
}

// The ticket and everything after it are worth as much to an eavesdropper as a password: a Windows login asks for
// encryption too, and gets the whole session inside TLS.
TEST_F(WindowsLoginTool, TheTicketAndTheSessionGoInsideTls) {
  WindowsLoginServer scene;
  scene.createWindowsLogin("QUORVEL\\alice");
  scene.realm().addUserWithTicket("alice");
  EXPECT_EQ(connectError(scene.server().port()), "(connected)");
  std::vector<std::string> logins;
  for (const auto& entry : testsupport::readJournal(scene.server().stateDir() / "journal.log"))
    if (entry.kind == "login") logins.push_back(entry.text);
  EXPECT_EQ(logins, (std::vector<std::string>{"tls=login", "tls=full"})) << "sa's, which made the login, then alice's";
}

TEST_F(WindowsLoginTool, AServerWithoutEncryptionIsNeverSentTheTicket) {
  testsupport::StandinOptions plain;
  plain.extraArguments = {"--no-encryption"};
  WindowsLoginServer scene(plain);
  scene.createWindowsLogin("QUORVEL\\alice");
  scene.realm().addUserWithTicket("alice");
  const size_t loginsBefore = scene.server().journalCount("login");
  const int port = scene.server().port();
  EXPECT_EQ(connectError(port), "服务器“" + server(port) +
                                    "”不提供加密，所以没有向它发送登录信息和密码（它可能不是要连接的 SQL Server，"
                                    "或者连接途中有人冒充它），请检查数据链接中的服务器名称和端口");
  EXPECT_EQ(scene.server().journalCount("login"), loginsBefore) << "no LOGIN7, and so no ticket, reached it";
}
