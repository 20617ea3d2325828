// How the query object protects a login, through the real FreeTDS ODBC driver against a stand-in that encrypts as
// SQL Server does: judged by what the stand-in's journal says of each login, and by the words of each refusal.

#include "encryption_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

class Encryption : public EncryptionFixture {};

TEST_F(Encryption, ASqlLoginIsEncryptedWholeOnADefaultServerAndOnOneThatForcesIt) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--force-encryption"}}) {
    SCOPED_TRACE(arguments.empty() ? "default server" : arguments.front());
    testsupport::StandinOptions options;
    options.extraArguments = arguments;
    const testsupport::StandinServer server(options);
    writeLink(server);
    EXPECT_EQ(listingError(), "");
    EXPECT_EQ(logins(server), (Protections{"tls=full"}));
  }
}

TEST_F(Encryption, AServerWithoutEncryptionIsNeverSentThePassword) {
  testsupport::StandinOptions options;
  options.extraArguments = {"--no-encryption"};
  const testsupport::StandinServer server(options);
  writeLink(server);
  const std::string message = listingError();
  EXPECT_THAT(message, AllOf(HasSubstr("不提供加密"), HasSubstr("没有向它发送登录信息和密码"),
                             HasSubstr("127.0.0.1," + std::to_string(server.port())), Not(HasSubstr("在登录过程中"))));
  EXPECT_THAT(message, Not(HasSubstr(server.saPassword())));
  EXPECT_EQ(logins(server), Protections{});
}

TEST_F(Encryption, ACertificateToBeCheckedMustBeTrustedUnlessTheLinkSaysToTrustIt) {
  const testsupport::StandinServer server;
  const std::string untrusted =
      "的证书不受信任（使用者：CN=SSL_Self_Signed_Fallback；颁发者：CN=SSL_Self_Signed_Fallback；";
  writeLink(server, "SQLOLEDB.1", "Use Encryption for Data=True");
  EXPECT_THAT(listingError(), AllOf(HasSubstr(untrusted), HasSubstr("Trust Server Certificate")));
  // MSOLEDBSQL19 asks for it unless told otherwise.
  writeLink(server, "MSOLEDBSQL19");
  EXPECT_THAT(listingError(), HasSubstr(untrusted));
  EXPECT_EQ(logins(server), Protections{});

  writeLink(server, "MSOLEDBSQL19.1", "Use Encryption for Data=Mandatory;Trust Server Certificate=True");
  EXPECT_EQ(listingError(), "");
  writeLink(server, "SQLOLEDB.1", "Use Encryption for Data=True;Trust Server Certificate=True");
  EXPECT_EQ(listingError(), "");
  EXPECT_EQ(logins(server), (Protections{"tls=full", "tls=full"}));
  EXPECT_TRUE(runtimeFolderEmpty());
}

TEST_F(Encryption, StrictIsRefusedInsteadOfConnectingWithLess) {
  testsupport::StandinOptions options;
  options.extraArguments = {"--strict"};
  const testsupport::StandinServer server(options);
  writeLink(server, "MSOLEDBSQL19", "Use Encryption for Data=Strict");
  EXPECT_THAT(listingError(), AllOf(HasSubstr("Strict"), HasSubstr("TDS 8.0"), HasSubstr("改为 Mandatory")));
  EXPECT_EQ(logins(server), Protections{});
}

}  // namespace
