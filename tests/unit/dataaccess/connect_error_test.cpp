// What a failed connection attempt is reported as, from the records FreeTDS leaves on the connection handle.

#include "dataaccess/connect_error.h"

#include "named_case.h"
#include "printers.h"

#include "text/strings.h"
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using dataaccess::DiagRecord;

const DiagRecord Generic{u"08001", 0, u"[FreeTDS][SQL Server]Unable to connect to data source"};
const DiagRecord Unavailable{u"08S01", 20009,
                             u"[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist"};
const DiagRecord UnknownHost{u"01000", 20013, u"[FreeTDS][SQL Server]Unknown host machine name."};
const DiagRecord Eof{u"01000", 20017, u"[FreeTDS][SQL Server]Unexpected EOF from the server"};
const DiagRecord ConnectionFailed{u"01000", 20002, u"[FreeTDS][SQL Server]Adaptive Server connection failed"};
const DiagRecord Timeout{u"HYT00", 0, u"[FreeTDS][SQL Server]Timeout expired"};
const DiagRecord LoginFailed{u"28000", 18456, u"[FreeTDS][SQL Server]Login failed for user 'sa'."};
const DiagRecord NoDatabase{u"42000", 4060, u"[FreeTDS][SQL Server]Cannot open database \"gone\" requested by the login."};
const DiagRecord MustChange{u"28000", 18488,
                            u"[FreeTDS][SQL Server]Login failed for user 'sa'. Reason: The password of the account must be changed."};
const DiagRecord Disabled{u"28000", 18470,
                          u"[FreeTDS][SQL Server]Login failed for user 'sa'. Reason: The account is disabled."};
const DiagRecord MicrosoftRefused{u"08001", 10061,
                                  u"[Microsoft][ODBC Driver 18 for SQL Server]TCP Provider: Error code 0x274D"};

using dataaccess::KerberosFinding;
using dataaccess::ProbeFinding;

struct ConnectErrorCase : testsupport::NamedCase {
  std::vector<DiagRecord> records;
  std::string message;
  const char* state;
  int native;
  std::optional<ProbeFinding> finding = std::nullopt;
  std::optional<KerberosFinding> kerberos = std::nullopt;
};

class ConnectError : public testing::TestWithParam<ConnectErrorCase> {};

TEST_P(ConnectError, NamesTheServerAndKeepsTheDriversDetail) {
  const dataaccess::Error error = dataaccess::connectError(GetParam().records, u"db.example,1433", 7,
                                                          GetParam().finding, std::nullopt, GetParam().kerberos);
  EXPECT_EQ(error.message(), text::fromUtf8(GetParam().message));
  EXPECT_EQ(error.sqlState(), text::fromUtf8(GetParam().state));
  EXPECT_EQ(error.nativeError(), GetParam().native);
}

const std::string Unreachable = "无法访问服务器“db.example,1433”：找不到它，或者它没有运行、不接受连接，请检查数据链接中的服务器名称和端口";
const std::string Closed = "服务器“db.example,1433”在登录过程中关闭了连接，请确认它是正常运行的 SQL Server";

// FreeTDS's generic words name another product's server and add nothing, so the sentence stands alone; a detail
// that says more is kept in parentheses.

INSTANTIATE_TEST_SUITE_P(
    Records, ConnectError,
    testing::Values(
        ConnectErrorCase{"refused", {Unavailable, Generic}, Unreachable, "08S01", 20009},
        ConnectErrorCase{"refusedGenericOnly", {Generic}, Unreachable, "08001", 0},
        ConnectErrorCase{"unknownHost", {Generic, UnknownHost}, Unreachable + "（Unknown host machine name）", "01000", 20013},
        ConnectErrorCase{"otherDriversRefusal", {MicrosoftRefused}, Unreachable + "（TCP Provider: Error code 0x274D）", "08001",
             10061},
        ConnectErrorCase{"closedAfterPrelogin", {Generic, Eof, ConnectionFailed}, Closed + "（Unexpected EOF from the server）",
             "01000", 20017},
        ConnectErrorCase{"closedAtOnce", {Generic, ConnectionFailed}, Closed, "01000", 20002},
        ConnectErrorCase{"loginNeverAnswered", {Generic, Timeout},
             "服务器“db.example,1433”在 7 秒内没有回应登录（数据链接的连接超时），请检查它是否正常运行（Timeout expired）",
             "HYT00", 0},
        ConnectErrorCase{"loginRefusedByTheServer", {Generic, LoginFailed}, "Login failed for user 'sa'", "28000", 18456},
        ConnectErrorCase{"databaseRefusedByTheServer", {NoDatabase, Generic},
             "Cannot open database \"gone\" requested by the login", "42000", 4060},
        // FreeTDS hands over "Login failed" first; the message that says why comes before it.
        ConnectErrorCase{"databaseNamedBeforeTheLoginFailure", {LoginFailed, NoDatabase, Generic},
             "Cannot open database \"gone\" requested by the login", "42000", 4060},
        ConnectErrorCase{"passwordToBeChanged", {Generic, LoginFailed, MustChange},
             "Login failed for user 'sa'. Reason: The password of the account must be changed", "28000", 18488},
        ConnectErrorCase{"disabledLogin", {LoginFailed, Disabled},
             "Login failed for user 'sa'. Reason: The account is disabled", "28000", 18470},
        // What the layer's own probe found words a refusal that FreeTDS gave no reason for.
        ConnectErrorCase{"noEncryptionOffered", {Generic, ConnectionFailed},
             "服务器“db.example,1433”不提供加密，所以没有向它发送登录信息和密码（它可能不是要连接的 SQL Server，"
             "或者连接途中有人冒充它），请检查数据链接中的服务器名称和端口",
             "01000", 20002, ProbeFinding{ProbeFinding::Kind::NoEncryption}},
        ConnectErrorCase{"untrustedCertificate", {Generic, Eof, ConnectionFailed},
             "服务器“db.example,1433”的证书不受信任（使用者：CN=standin,O=Quorvel；颁发者：CN=standin,O=Quorvel；"
             "self-signed certificate），请在数据链接属性中把“Trust Server Certificate”设为 True，或者把颁发者的证书"
             "加入本机系统的受信任证书",
             "01000", 20017,
             ProbeFinding{.kind = ProbeFinding::Kind::UntrustedCertificate, .subject = u"CN=standin,O=Quorvel",
                          .issuer = u"CN=standin,O=Quorvel", .reason = u"self-signed certificate"}},
        ConnectErrorCase{"hostNameMismatch", {Generic, ConnectionFailed},
             "服务器“db.example,1433”的证书与连接的主机名“db.example”不符（证书是为“other.example”“10.0.0.9”颁发的），"
             "请在数据链接中改用证书上的名称连接，或者把“Trust Server Certificate”设为 True",
             "01000", 20002,
             ProbeFinding{.kind = ProbeFinding::Kind::HostNameMismatch, .host = u"db.example",
                          .names = {u"other.example", u"10.0.0.9"}}},
        ConnectErrorCase{"hostNameMismatchNoNames", {Generic, ConnectionFailed},
             "服务器“db.example,1433”的证书与连接的主机名“db.example”不符（证书上没有主机名），"
             "请在数据链接中改用证书上的名称连接，或者把“Trust Server Certificate”设为 True",
             "01000", 20002, ProbeFinding{.kind = ProbeFinding::Kind::HostNameMismatch, .host = u"db.example"}},
        // A Windows login: what this machine's Kerberos says words a failure FreeTDS gave no reason for.
        ConnectErrorCase{"noTicketForTheRealmTheServerImplies", {Generic, ConnectionFailed},
             "没有 Kerberos 票据，无法以 Windows 身份（集成安全）登录服务器“db.example,1433”，请先用 kinit "
             "用户名@EXAMPLE 获取票据，再连接",
             "01000", 20002, std::nullopt, KerberosFinding{.kind = KerberosFinding::Kind::NoTicket, .realm = u"EXAMPLE"}},
        ConnectErrorCase{"kerberosInItsOwnWords", {Generic, ConnectionFailed},
             "Kerberos 无法为登录服务器“db.example,1433”取得票据，请用 klist 检查票据，并检查本机的 Kerberos 配置"
             "（Cannot contact any KDC for realm 'EXAMPLE'）",
             "01000", 20002, std::nullopt,
             KerberosFinding{.kind = KerberosFinding::Kind::Failed, .detail = u"Cannot contact any KDC for realm 'EXAMPLE'"}},
        ConnectErrorCase{"kerberosWithoutFaultLeavesTheDriversWords", {Generic, ConnectionFailed}, Closed, "01000", 20002,
             std::nullopt, KerberosFinding{.kind = KerberosFinding::Kind::Usable, .client = u"alice@EXAMPLE"}},
        ConnectErrorCase{"timeOutIsNoMatterOfKerberos", {Generic, Timeout},
             "服务器“db.example,1433”在 7 秒内没有回应登录（数据链接的连接超时），请检查它是否正常运行（Timeout expired）",
             "HYT00", 0, std::nullopt, KerberosFinding{.kind = KerberosFinding::Kind::NoTicket}},
        ConnectErrorCase{"otherRefusalOfAWindowsLoginStandsAsItIs", {NoDatabase, Generic},
             "Cannot open database \"gone\" requested by the login", "42000", 4060, std::nullopt,
             KerberosFinding{.client = u"alice@EXAMPLE"}},
        ConnectErrorCase{"windowsLoginToADatabaseItCannotOpen", {LoginFailed, NoDatabase, Generic},
             "Cannot open database \"gone\" requested by the login", "42000", 4060, std::nullopt,
             KerberosFinding{.client = u"alice@EXAMPLE"}}),
    testsupport::caseName);

// A refused login keeps every message of the server's, the cause first, as the server's own numbers and words;
// a connection that never reached a login keeps none.
TEST(ConnectErrorOfARefusedLogin, KeepsTheServersMessagesCauseFirst) {
  const auto refused = dataaccess::connectError({LoginFailed, NoDatabase, Generic}, u"db", 15);
  std::vector<std::u16string> kept;
  for (const auto& m : refused.loginRefusal())
    kept.push_back(text::number(m.number) + u' ' + m.sqlState + u' ' + m.text + (m.error ? u"" : u" (no error)"));
  EXPECT_EQ(kept, (std::vector<std::u16string>{u"4060 42000 Cannot open database \"gone\" requested by the login.",
                                               u"18456 28000 Login failed for user 'sa'."}));
  EXPECT_TRUE(dataaccess::connectError({Unavailable, Generic}, u"db", 15).loginRefusal().empty());
}

// Only a connection FreeTDS ended itself, after reaching the server, is worth asking the server about.
TEST(ConnectErrorProbe, OnlyWhenFreeTdsGivesNoReason) {
  using Records = std::vector<DiagRecord>;
  EXPECT_TRUE(dataaccess::givesNoReason(Records{Generic, ConnectionFailed}));
  EXPECT_TRUE(dataaccess::givesNoReason(Records{Generic, Eof, ConnectionFailed}));
  EXPECT_TRUE(dataaccess::givesNoReason(Records{ConnectionFailed}));
  EXPECT_FALSE(dataaccess::givesNoReason(Records{Generic}));
  EXPECT_FALSE(dataaccess::givesNoReason(Records{}));
  EXPECT_FALSE(dataaccess::givesNoReason(Records{Unavailable, Generic, ConnectionFailed}));
  EXPECT_FALSE(dataaccess::givesNoReason(Records{Generic, Timeout, ConnectionFailed}));
  EXPECT_FALSE(dataaccess::givesNoReason(Records{Generic, LoginFailed, ConnectionFailed}));
  EXPECT_FALSE(dataaccess::givesNoReason(Records{UnknownHost, ConnectionFailed}));
}

// FreeTDS words a named instance whose browser gave no port as it words a port where nothing listens; the layer,
// having asked the browser itself, names the browser, the host and the instance instead.
TEST(ConnectErrorOfANamedInstance, NamesTheBrowserThatGaveNoPort) {
  const dataaccess::ServerAddress express{u"db01", u"SQLEXPRESS", {}};
  const auto error = dataaccess::connectError({Generic, Unavailable}, u"db01\\SQLEXPRESS", 15,
                                              std::nullopt, express);
  EXPECT_EQ(error.message(),
            u"主机“db01”上的 SQL Server Browser 没有回应实例“SQLEXPRESS”的端口查询：请确认该主机上有这个实例、"
            u"SQL Server Browser 服务正在运行并且 UDP 端口 1434 没有被防火墙阻挡，"
            u"或者在数据链接的服务器名称中写明实例的端口（db01\\SQLEXPRESS,端口）");
  EXPECT_EQ(error.nativeError(), 20009);
  // A host that cannot be found is named as such: there was no browser to ask.
  EXPECT_EQ(dataaccess::connectError({Generic, UnknownHost}, u"db01\\SQLEXPRESS", 15, std::nullopt,
                                     express)
                .message(),
            u"无法访问服务器“db01\\SQLEXPRESS”：找不到它，或者它没有运行、不接受连接，请检查数据链接中的服务器名称和端口"
            u"（Unknown host machine name）");
  // A server that answered and refused the login is the server's word whatever the browser did.
  EXPECT_EQ(dataaccess::connectError({Generic, LoginFailed}, u"db01\\SQLEXPRESS", 15, std::nullopt,
                                     express)
                .message(),
            u"Login failed for user 'sa'");
}

TEST(ConnectErrorOfANamedInstance, AsksTheBrowserAgainOnlyWhenNothingWasReached) {
  using Records = std::vector<DiagRecord>;
  EXPECT_TRUE(dataaccess::couldNotReach(Records{Generic, Unavailable}));
  EXPECT_TRUE(dataaccess::couldNotReach(Records{MicrosoftRefused}));
  EXPECT_FALSE(dataaccess::couldNotReach(Records{Generic, ConnectionFailed}));
  EXPECT_FALSE(dataaccess::couldNotReach(Records{Generic, Timeout}));
  EXPECT_FALSE(dataaccess::couldNotReach(Records{Generic, LoginFailed}));
  EXPECT_FALSE(dataaccess::couldNotReach(Records{}));
}

TEST(ConnectErrorKerberos, LooksOnlyWhereTheDriverGaveNoReasonOrTheServerRefusedTheWindowsLogin) {
  using Records = std::vector<DiagRecord>;
  const DiagRecord Untrusted{u"28000", 18452,
                             u"[FreeTDS][SQL Server]Login failed. The login is from an untrusted domain"};
  EXPECT_TRUE(dataaccess::asksAboutKerberos(Records{Generic, ConnectionFailed}));
  EXPECT_TRUE(dataaccess::asksAboutKerberos(Records{Generic, LoginFailed}));
  EXPECT_TRUE(dataaccess::asksAboutKerberos(Records{Generic, Untrusted}));
  EXPECT_FALSE(dataaccess::asksAboutKerberos(Records{Unavailable, Generic}));
  EXPECT_FALSE(dataaccess::asksAboutKerberos(Records{Generic, Timeout}));
  EXPECT_FALSE(dataaccess::asksAboutKerberos(Records{NoDatabase, Generic}));
}

TEST(ConnectErrorWithoutServer, SaysTheServerPlainly) {
  EXPECT_TRUE(dataaccess::connectError({Unavailable}, std::u16string(), 15).message().starts_with(u"无法访问服务器："));
}

}  // namespace
