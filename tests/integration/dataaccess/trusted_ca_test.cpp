// Certificates the system trusts: a test CA that with_test_ca.sh makes the only trusted one, a server certificate
// it signed for localhost and 127.0.0.1, and one for another name. Judged by FreeTDS's decision (the stand-in's
// journal) and by the words the layer finds for a refusal.

#include "encryption_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
