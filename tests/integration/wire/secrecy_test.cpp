// What crosses the network between the tool's data-access layer and a server: every byte goes through a relay that
// records it, and the secrets are looked for in the recording.

#include "data_link_file.h"
#include "odbc_client.h"
#include "recording_relay.h"
#include "standin_server.h"

#include "dataaccess/error.h"
#include "dataaccess/query.h"
#include "qt_edge/qt_text.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string Password = "Wire-Secret-7q";
const std::string Database = "Ledger_Hidden_Name";

testsupport::StandinOptions serverWith(std::vector<std::string> arguments = {}) {
  testsupport::StandinOptions options;
  options.saPassword = Password;
  options.extraArguments = std::move(arguments);
  return options;
}

class WireSecrecy : public testing::Test {
 protected:
  // A data link to the relay in front of the server, with the sa login and its password saved in it.
  QString link(const testsupport::RecordingRelay& relay, const std::string& extra = {}) const {
    const auto path = std::filesystem::path(dir_.path().toStdString()) / "MSSQL.udl";
    testsupport::writeDataLinkFile(path, "Provider=SQLOLEDB.1;Password=" + Password +
                                             ";Persist Security Info=True;User ID=sa;Initial Catalog=master;"
                                             "Data Source=127.0.0.1," +
                                             std::to_string(relay.port()) + extra);
    return "FILE NAME=" + QString::fromStdString(path.string());
  }

  static QStringList listDatabases(const QString& connectionString) {
    dataaccess::Query query;
    query.setConnectionString(qtedge::toU16String(connectionString));
    query.addSql(u"select name from master..sysdatabases order by name");
    query.open();
    QStringList names;
    for (query.first(); !query.eof(); query.next()) names << qtedge::toQString(query.fieldByName(u"name"));
    return names;
  }

  static void expectNoPassword(const testsupport::RecordingRelay& relay) {
    const std::string sent = relay.clientBytes();
    EXPECT_THAT(sent, Not(HasSubstr(testsupport::utf16le(Password)))) << "the password as UTF-16";
    EXPECT_THAT(sent, Not(HasSubstr(testsupport::login7Obfuscated(Password)))) << "the password as LOGIN7 hides it";
  }

  QTemporaryDir dir_;
};

TEST_F(WireSecrecy, ADefaultDataLinkNeverShowsThePassword) {
  testsupport::StandinServer server(serverWith());
  testsupport::RecordingRelay relay(server.port());
  EXPECT_THAT(listDatabases(link(relay)), testing::Contains(QStringLiteral("master")));
  ASSERT_FALSE(relay.clientBytes().empty());
  expectNoPassword(relay);
}

TEST_F(WireSecrecy, EncryptionForDataHidesTheNamesAsWell) {
  testsupport::StandinServer server(serverWith());
  testsupport::OdbcClient(server.odbcConnectionString()).run("create database [" + Database + "]");
  testsupport::RecordingRelay relay(server.port());
  const QStringList names =
      listDatabases(link(relay, ";Use Encryption for Data=True;Trust Server Certificate=True"));
  EXPECT_TRUE(names.contains(QString::fromStdString(Database)));
  expectNoPassword(relay);
  for (const auto& text : {testsupport::utf16le(Database), Database}) {
    EXPECT_THAT(relay.serverBytes(), Not(HasSubstr(text))) << "a database name in the listing";
  }
  EXPECT_THAT(relay.clientBytes(), Not(HasSubstr(testsupport::utf16le("sysdatabases")))) << "the query's text";
}

TEST_F(WireSecrecy, AServerWithoutEncryptionIsNeverSentThePassword) {
  testsupport::StandinServer server(serverWith({"--no-encryption"}));
  testsupport::RecordingRelay relay(server.port());
  QString refusal;
  try {
    listDatabases(link(relay));
    ADD_FAILURE() << "connected to a server that offers no encryption";
  } catch (const dataaccess::Error& e) {
    refusal = qtedge::toQString(e.message());
  }
  EXPECT_THAT(refusal.toStdString(), HasSubstr("不提供加密，所以没有向它发送登录信息和密码"));
  expectNoPassword(relay);
  // On every connection (the driver's, and the one that asks the server why) a PRELOGIN is all that crossed: one
  // packet of type 0x12, and nothing after it.
  const auto streams = relay.clientStreams();
  ASSERT_FALSE(streams.empty());
  for (const std::string& sent : streams) {
    ASSERT_GE(sent.size(), 8u);
    EXPECT_EQ(uint8_t(sent[0]), 0x12);
    const size_t first = size_t(uint8_t(sent[2])) << 8 | uint8_t(sent[3]);
    EXPECT_EQ(sent.size(), first) << "bytes sent after the PRELOGIN";
  }
  EXPECT_EQ(server.journalCount("login"), 0u);
}

}  // namespace
