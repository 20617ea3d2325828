// Certificates the system trusts: a test CA that with_test_ca.sh makes the only trusted one, a server certificate
// it signed for localhost and 127.0.0.1, and one for another name. Judged by FreeTDS's decision (the stand-in's
// journal) and by the words the layer finds for a refusal.

#include "encryption_fixture.h"
#include "recording_relay.h"

#include "dataaccess/private_freetds_conf.h"
#include "odbc_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::StartsWith;

class TrustedCa : public EncryptionFixture {
 protected:
  void SetUp() override {
    EncryptionFixture::SetUp();
    const char* folder = std::getenv("QUORVEL_TEST_CERTIFICATES");
    if (!folder) GTEST_SKIP() << "runs through with_test_ca.sh, which makes the test CA the trusted one";
    certificates_ = folder;
  }

  // A stand-in presenting server.pem or other.pem.
  std::unique_ptr<testsupport::StandinServer> serverWith(const std::string& certificate) const {
    testsupport::StandinOptions options;
    options.extraArguments = {"--certificate", (certificates_ / (certificate + ".pem")).string(), "--private-key",
                              (certificates_ / (certificate + "-key.pem")).string()};
    return std::make_unique<testsupport::StandinServer>(options);
  }

  std::filesystem::path certificates_;
};

TEST_F(TrustedCa, ATrustedCertificateForTheHostIsTaken) {
  const auto server = serverWith("server");
  writeLink(*server, "SQLOLEDB.1", "Use Encryption for Data=True");
  EXPECT_EQ(listingError(), "");
  writeLink(*server, "MSOLEDBSQL19", "Host Name In Certificate=127.0.0.1");
  EXPECT_EQ(listingError(), "");
  writeLink(*server, "MSOLEDBSQL19", "", "localhost");
  EXPECT_EQ(listingError(), "");
  EXPECT_EQ(logins(*server), (Protections{"tls=full", "tls=full", "tls=full"}));
  EXPECT_TRUE(runtimeFolderEmpty());
}

TEST_F(TrustedCa, ACertificateForAnotherNameIsRefusedWithTheNamesItHolds) {
  const auto server = serverWith("other");
  writeLink(*server, "MSOLEDBSQL19");
  EXPECT_THAT(listingError(), AllOf(HasSubstr("的证书与连接的主机名“127.0.0.1”不符（证书是为“other.example”颁发的）"),
                                    HasSubstr("改用证书上的名称")));
  EXPECT_EQ(logins(*server), Protections{});
  // Trusting the certificate leaves its name unchecked too.
  writeLink(*server, "MSOLEDBSQL19", "Trust Server Certificate=True");
  EXPECT_EQ(listingError(), "");
  EXPECT_EQ(logins(*server), (Protections{"tls=full"}));
}

// The names come from the server: none of their control characters reaches the message, each is written as "\XX".
TEST_F(TrustedCa, TheNamesOfACertificateAreShownWithTheirControlCharactersEscaped) {
  const auto server = serverWith("escapes");
  writeLink(*server, "MSOLEDBSQL19");
  const std::string message = listingError();
  // An IA5String's bytes are read as Latin-1: the UTF-8 of U+009B is "\xc2" "\x9b", the second a C1 control.
  EXPECT_THAT(message, HasSubstr("（证书是为“evil\\1B[2J\\1B]0;owned\\07.example”“b\u00c2\\9Bc.example”颁发的）"));
  for (const char control : {'\x1b', '\x07'}) EXPECT_EQ(message.find(control), std::string::npos) << int(control);
  EXPECT_EQ(message.find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(logins(*server), Protections{});
}

TEST_F(TrustedCa, ALostConnectionIsMadeAgainWithASectionWrittenAgain) {
  const auto server = serverWith("server");
  writeLink(*server, "MSOLEDBSQL19");
  dataaccess::Query query;
  EXPECT_EQ(listingError(query), "");
  server->restart();
  EXPECT_THAT(listingError(query), StartsWith("与服务器的连接已断开"));
  EXPECT_EQ(listingError(query), "");
  EXPECT_EQ(logins(*server), (Protections{"tls=full", "tls=full"}));
  EXPECT_TRUE(runtimeFolderEmpty());
}

// FreeTDS reads the connection's own file and no other: the file's name swapped, before FreeTDS reads it, for a
// section that sends the login in the clear to another server, or removed, so that FreeTDS would look for the
// section in $FREETDS/etc/freetds.conf, ~/.freetds.conf and the system's file, changes nothing; nor does a TDSPORT
// of the environment that names the other server's port.
TEST_F(TrustedCa, NothingDoneToTheFilesNameChangesWhatFreeTdsReads) {
  const auto server = serverWith("server");
  testsupport::StandinOptions plain;
  plain.extraArguments = {"--no-encryption"};
  const testsupport::StandinServer relay(plain);
  const QTemporaryDir freetds;
  std::filesystem::create_directory(freetds.filePath("etc").toStdString());
  std::ofstream(freetds.filePath("etc/freetds.conf").toStdString())
      << "[global]\n\thost = 127.0.0.1\n\tport = " << relay.port() << "\n\tencryption = off\n";
  setenv("FREETDS", freetds.path().toUtf8().constData(), 1);
  setenv("TDSPORT", std::to_string(relay.port()).c_str(), 1);

  for (const bool swapped : {true, false}) {
    const dataaccess::PrivateFreeTdsConf conf({u"127.0.0.1", {}, text::fromUtf8(std::to_string(server->port()))});
    const std::string section = text::toUtf8(conf.sectionName());
    const std::string name = runtime_.filePath("freetds-").toStdString() + section.substr(8) + ".conf";
    if (swapped) {
      std::ofstream(name) << "[" << section << "]\n\thost = 127.0.0.1\n\tport = " << relay.port()
                          << "\n\tencryption = off\n";
    } else {
      std::filesystem::remove(name);
    }
    const dataaccess::FreeTdsConfInUse named(conf);
    EXPECT_EQ(testsupport::connectionRefusal("Driver=FreeTDS;Servername=" + section + ";UID=sa;PWD={" +
                                             server->saPassword() + "};"),
              "connected")
        << (swapped ? "swapped" : "removed");
  }
  unsetenv("FREETDS");
  unsetenv("TDSPORT");
  EXPECT_EQ(logins(*server), (Protections{"tls=full", "tls=full"}));
  EXPECT_EQ(logins(relay), Protections{});
}

// With the certificate checked, the login's TLS is the server's own, and still a relay that turns the client's
// request for encryption into OFF leaves the rest in the clear: the session is refused before the listing.
TEST_F(TrustedCa, ACheckedCertificateDoesNotLetADowngradedSessionThrough) {
  const auto server = serverWith("server");
  testsupport::RecordingRelay relay(server->port(), testsupport::Prelogin::EncryptionOnTurnedOff);
  std::string init = testsupport::sqlLoginInitString(*server);
  const std::string direct = "Data Source=127.0.0.1," + std::to_string(server->port());
  init.replace(init.find(direct), direct.size(), "Data Source=127.0.0.1," + std::to_string(relay.port()));
  init.replace(init.find("SQLOLEDB.1"), 10, "MSOLEDBSQL19");  // whose default is Mandatory
  testsupport::writeDataLinkFile(udlPath(), init);
  EXPECT_THAT(listingError(), HasSubstr("除了登录以外都没有加密"));
  EXPECT_EQ(relay.downgrades(), 1);
  EXPECT_EQ(logins(*server), (Protections{"tls=login"}));
  EXPECT_EQ(server->journalBatches(), std::vector<std::string>{}) << "nothing but the question about the session";
}

}  // namespace
