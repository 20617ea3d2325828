// A named instance reached through the SQL Server Browser, by the real data-access layer and FreeTDS, each test in
// a network namespace of its own with a stand-in and a standin-browser on 127.0.0.1: the listing by HOST\INSTANCE,
// a port given that wins over the browser's, the errors that name the browser or the server, the encryption probe
// that finds the port through the browser, and the servers the browser makes known.

#include "connection/data_link.h"
#include "connection/database_list.h"
#include "connection/server_list.h"

#include "dataaccess/error.h"
#include "dataaccess/query.h"
#include "qt_edge/qt_text.h"
#include "data_link_file.h"
#include "print_qstring.h"
#include "standin_browser.h"
#include "standin_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::BrowserOptions;
using testsupport::StandinBrowser;
using testsupport::StandinOptions;
using testsupport::StandinServer;

struct Names : connection::DatabaseNames {
  void clear() override { names.clear(); }
  void append(const std::u16string& name) override { names << qtedge::toQString(name); }
  QStringList names;
};

StandinOptions named(std::vector<std::string> more = {}) {
  StandinOptions options;
  options.extraArguments = {"--instance", "SQLEXPRESS"};
  options.extraArguments.insert(options.extraArguments.end(), more.begin(), more.end());
  return options;
}

class NamedInstance : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    dataaccess::initializeEnvironment();
  }

  // Lists through a data link whose Data Source is the one given; the error's text, empty when it listed.
  QString list(const std::string& dataSource, const std::string& more = {}) {
    testsupport::writeDataLinkFile(link.toStdString(), "Provider=SQLOLEDB.1;Password=" + server.saPassword() +
                                                           ";Persist Security Info=True;User ID=sa;Data Source=" +
                                                           dataSource + more);
    dataaccess::Query query;
    try {
      connection::listDatabases(query, names, qtedge::toU16String(link));
    } catch (const dataaccess::Error& error) {
      return qtedge::toQString(error.message());
    }
    return {};
  }

  QTemporaryDir folder;
  const QString link = folder.filePath(QStringLiteral("MSSQL.udl"));
  Names names;
  StandinServer server{named()};
  // DEAD's port is one where nothing listens.
  StandinBrowser browser{
      BrowserOptions{{"SQLEXPRESS=" + std::to_string(server.port()), "DEAD=1", "MSSQLSERVER=1433"}}};
};

}  // namespace

TEST_F(NamedInstance, ListsTheDatabasesOfTheInstanceTheBrowserNames) {
  EXPECT_EQ(list("127.0.0.1\\sqlexpress"), QString());
  EXPECT_EQ(names.names, (QStringList{"master", "model", "msdb", "tempdb"}));
  EXPECT_EQ(server.journalCount("login"), 1u);
}

TEST_F(NamedInstance, APortGivenWinsOverTheBrowsers) {
  EXPECT_EQ(list("127.0.0.1\\DEAD," + std::to_string(server.port())), QString());
  EXPECT_EQ(names.names.size(), 4);
}

TEST_F(NamedInstance, APortTheBrowserGivesWhereNothingListensIsTheServerUnreachable) {
  EXPECT_EQ(list("127.0.0.1\\DEAD"),
            QStringLiteral("无法访问服务器“127.0.0.1\\DEAD”：找不到它，或者它没有运行、不接受连接，"
                           "请检查数据链接中的服务器名称和端口"));
}

// FreeTDS asks the browser 16 times a second apart before it gives up: the one slow case.
TEST_F(NamedInstance, AnInstanceTheBrowserDoesNotKnowNamesTheBrowserTheHostAndTheInstance) {
  EXPECT_EQ(list("127.0.0.1\\NOSUCH"),
            QStringLiteral("主机“127.0.0.1”上的 SQL Server Browser 没有回应实例“NOSUCH”的端口查询：请确认该主机上有"
                           "这个实例、SQL Server Browser 服务正在运行并且 UDP 端口 1434 没有被防火墙阻挡，"
                           "或者在数据链接的服务器名称中写明实例的端口（127.0.0.1\\NOSUCH,端口）"));
}

TEST_F(NamedInstance, TheServersTheBrowserMakesKnownAreListedAsADataLinkNamesThem) {
  EXPECT_EQ(qtedge::toQStringList(connection::findServers(std::chrono::milliseconds(500))), (QStringList{"DB01", "DB01\\DEAD", "DB01\\SQLEXPRESS"}));
}

// A certificate to be checked makes FreeTDS connect through a freetds.conf section of the connection's own, whose
// "instance" line sends it to the browser: it reaches the server and refuses its self-signed certificate, which the
// probe, given the port by the browser, names.
TEST_F(NamedInstance, ACheckedCertificateReachesTheInstanceThroughTheConnectionsOwnSection) {
  const QString error = list("127.0.0.1\\SQLEXPRESS", ";Use Encryption for Data=True");
  EXPECT_TRUE(error.startsWith(QStringLiteral("服务器“127.0.0.1\\SQLEXPRESS”的证书不受信任"))) << error.toStdString();
  EXPECT_EQ(server.journalCount("login"), 0u);
}

// FreeTDS refuses a server without encryption with the same words as any other; the probe that finds the reason
// needs the port, which it asks the browser for.
TEST(NamedInstanceWithoutEncryption, IsFoundOutThroughTheBrowser) {
  ASSERT_NO_FATAL_FAILURE(dataaccess::initializeEnvironment());
  StandinServer server{named({"--no-encryption"})};
  StandinBrowser browser{BrowserOptions{{"SQLEXPRESS=" + std::to_string(server.port())}}};
  QTemporaryDir folder;
  const QString link = folder.filePath(QStringLiteral("MSSQL.udl"));
  testsupport::writeDataLinkFile(link.toStdString(), "Provider=SQLOLEDB.1;Password=" + server.saPassword() +
                                                         ";User ID=sa;Data Source=127.0.0.1\\SQLEXPRESS");
  dataaccess::Query query;
  Names names;
  try {
    connection::listDatabases(query, names, qtedge::toU16String(link));
    ADD_FAILURE() << "listed without encryption";
  } catch (const dataaccess::Error& error) {
    EXPECT_TRUE(qtedge::toQString(error.message()).startsWith(QStringLiteral("服务器“127.0.0.1\\SQLEXPRESS”不提供加密")))
        << error.what();
  }
  EXPECT_EQ(server.journalCount("login"), 0u);
}
