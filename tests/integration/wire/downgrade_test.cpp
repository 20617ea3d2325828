// An attacker on the path who turns the ENCRYPTION option of the client's PRELOGIN from ON to OFF: the server then
// encrypts the login alone, FreeTDS goes on in the clear, and the tool must end the session before it sends a
// batch of its own. The relay that does it is the recording relay; the server's journal shows what reached it.

#include "data_link_file.h"
#include "odbc_client.h"
#include "recording_relay.h"
#include "standin_journal.h"
#include "standin_server.h"

#include "dataaccess/error.h"
#include "dataaccess/query.h"
#include "dataaccess/session_encryption.h"
#include "qt_edge/qt_text.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string SaPassword = "Downgrade-Secret-4k";
const std::string Listing = "select name from master..sysdatabases order by name";
const std::string Check(dataaccess::SessionEncryptionQuery.begin(), dataaccess::SessionEncryptionQuery.end());

testsupport::StandinOptions withSaPassword() {
  testsupport::StandinOptions options;
  options.saPassword = SaPassword;
  return options;
}

class Downgrade : public testing::Test {
 protected:
  QString link(const testsupport::RecordingRelay& relay, const std::string& login, const std::string& password,
               const std::string& extra = {}) const {
    const auto path = std::filesystem::path(dir_.path().toStdString()) / "MSSQL.udl";
    testsupport::writeDataLinkFile(path, "Provider=SQLOLEDB.1;Password=" + password +
                                             ";Persist Security Info=True;User ID=" + login +
                                             ";Initial Catalog=master;Data Source=127.0.0.1," +
                                             std::to_string(relay.port()) + extra);
    return "FILE NAME=" + QString::fromStdString(path.string());
  }

  static QStringList listDatabases(const QString& connectionString) {
    dataaccess::Query query;
    query.setConnectionString(qtedge::toU16String(connectionString));
    query.addSql(qtedge::toU16String(QString::fromStdString(Listing)));
    query.open();
    QStringList names;
    for (query.first(); !query.eof(); query.next()) names << qtedge::toQString(query.fieldByName(u"name"));
    return names;
  }

  // The message of the refusal, or a failure when the listing went through.
  static std::string refusal(const QString& connectionString) {
    try {
      listDatabases(connectionString);
    } catch (const dataaccess::Error& e) {
      return qtedge::toQString(e.message()).toStdString();
    }
    ADD_FAILURE() << "the listing went through";
    return {};
  }

  // The texts of the journal's entries of one kind: the logins' protection, every batch.
  static std::vector<std::string> journalled(const testsupport::StandinServer& server, const std::string& kind) {
    std::vector<std::string> texts;
    for (const auto& entry : testsupport::readJournal(server.stateDir() / "journal.log"))
      if (entry.kind == kind) texts.push_back(entry.text);
    return texts;
  }

  QTemporaryDir dir_;
};

using Texts = std::vector<std::string>;

TEST_F(Downgrade, ASessionTheServerDoesNotEncryptIsEndedBeforeItsFirstBatch) {
  for (const char* extra : {"", ";Use Encryption for Data=True;Trust Server Certificate=True"}) {
    SCOPED_TRACE(extra);
    testsupport::StandinServer server(withSaPassword());
    testsupport::RecordingRelay relay(server.port(), testsupport::Prelogin::EncryptionOnTurnedOff);
    EXPECT_THAT(refusal(link(relay, "sa", SaPassword, extra)), HasSubstr("除了登录以外都没有加密"));
    EXPECT_EQ(relay.downgrades(), 1);
    EXPECT_EQ(journalled(server, "login"), Texts{"tls=login"}) << "the server protected the login alone";
    EXPECT_EQ(journalled(server, "batch"), Texts{Check}) << "only the question crossed after the login";
    EXPECT_THAT(relay.clientBytes(), Not(HasSubstr(testsupport::login7Obfuscated(SaPassword))));
  }
}

TEST_F(Downgrade, TheSameRelayLeavingThePreloginAloneChangesNothing) {
  testsupport::StandinServer server(withSaPassword());
  testsupport::RecordingRelay relay(server.port());
  EXPECT_THAT(listDatabases(link(relay, "sa", SaPassword)), testing::Contains(QStringLiteral("master")));
  EXPECT_EQ(relay.downgrades(), 0);
  EXPECT_EQ(journalled(server, "login"), Texts{"tls=full"});
  EXPECT_EQ(journalled(server, "batch"), (Texts{Check, Listing}));
  EXPECT_THAT(relay.clientBytes(), Not(HasSubstr(testsupport::utf16le("sysdatabases"))));
}

// The server shows sys.dm_exec_connections only to a login with VIEW SERVER STATE, not even its own row: a login
// without it keeps its session unchecked, as it had it before, rather than losing the tool.
TEST_F(Downgrade, ALoginTheServerWillNotTellIsNotRefused) {
  testsupport::StandinServer server(withSaPassword());
  testsupport::OdbcClient(server.odbcConnectionString()).run("create login clerk with password = 'Clerk-pw-1'");
  testsupport::RecordingRelay relay(server.port());
  EXPECT_THAT(listDatabases(link(relay, "clerk", "Clerk-pw-1")), testing::Contains(QStringLiteral("master")));
  EXPECT_THAT(journalled(server, "batch"), testing::ElementsAre(HasSubstr("CREATE LOGIN"), Check, Listing));
}

// Once granted VIEW SERVER STATE, the same login is told, and its downgraded session ends as sa's does.
TEST_F(Downgrade, ALoginGrantedTheServersStateHasItsSessionChecked) {
  testsupport::StandinServer server(withSaPassword());
  testsupport::OdbcClient(server.odbcConnectionString())
      .run("create login clerk with password = 'Clerk-pw-1' grant view server state to clerk");
  testsupport::RecordingRelay relay(server.port(), testsupport::Prelogin::EncryptionOnTurnedOff);
  EXPECT_THAT(refusal(link(relay, "clerk", "Clerk-pw-1")), HasSubstr("除了登录以外都没有加密"));
  EXPECT_EQ(relay.downgrades(), 1);
  EXPECT_THAT(journalled(server, "batch"), testing::ElementsAre(HasSubstr("CREATE LOGIN"), Check));
}

}  // namespace
