// Windows logins against a real MIT KDC of the test's own realm: FreeTDS (tsql and ODBC) with no user name logs in
// on the caller's ticket, and every token the server cannot trust is refused as SQL Server refuses it, with
// nothing of it in the journal or the server's log.

#include "gss_initiator.h"
#include "odbc_client.h"
#include "raw_socket.h"
#include "windows_login_server.h"
#include "wire.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

using testsupport::KerberosRealm;
using testsupport::OdbcClient;
using testsupport::connectionRefusal;
using testsupport::RealmOptions;
using testsupport::StandinOptions;
using testsupport::StandinServer;
using testsupport::WindowsLoginServer;
using wiretest::GssInitiator;
using wiretest::RawSocket;
using Bytes = std::vector<uint8_t>;
using wire::operator+;

namespace {

constexpr int UntrustedDomain = 18452;
constexpr int LoginFailed = 18456;

#define SKIP_WITHOUT_KDC() \
  if (!KerberosRealm::available()) GTEST_SKIP() << "the MIT KDC is not installed (scripts/setup installs it)"

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// FreeTDS's tsql without a user name (a Windows login), fed a script; its output and messages together.
std::string runTsql(int port, const std::string& script, const std::filesystem::path& folder) {
  const auto file = folder / "script.sql";
  std::ofstream(file) << script << "\ngo\n";
  const std::string command =
      "timeout 20 tsql -H 127.0.0.1 -p " + std::to_string(port) + " < '" + file.string() + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// A message cut into packets of at most 4,096 bytes, EOM on the last.
Bytes packets(uint8_t type, const Bytes& payload) {
  Bytes out;
  for (size_t at = 0; at == 0 || at < payload.size(); at += 4088) {
    const size_t size = std::min<size_t>(4088, payload.size() - at);
    const bool last = at + size >= payload.size();
    out = out + wire::frame(type, last ? 0x01 : 0x00, Bytes(payload.begin() + std::ptrdiff_t(at), payload.begin() + std::ptrdiff_t(at + size)));
  }
  return out;
}

// The tokens of a login answer, each one's type with its data; DONE ends it.
struct LoginAnswer {
  std::vector<int> errors;
  std::optional<Bytes> sspi;
  bool acknowledged = false;  // LOGINACK
  bool done = false;
};

LoginAnswer readAnswer(const Bytes& payload) {
  LoginAnswer answer;
  for (size_t at = 0; at < payload.size();) {
    const uint8_t type = payload[at];
    if (type == 0xFD) {
      answer.done = true;
      break;
    }
    if (at + 3 > payload.size()) break;
    const size_t length = size_t(payload[at + 1]) | size_t(payload[at + 2]) << 8;
    const Bytes data(payload.begin() + std::ptrdiff_t(at + 3),
                     payload.begin() + std::ptrdiff_t(std::min(payload.size(), at + 3 + length)));
    if (type == 0xAA && data.size() >= 4) answer.errors.push_back(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24);
    if (type == 0xED) answer.sspi = data;
    if (type == 0xAD) answer.acknowledged = true;
    at += 3 + length;
  }
  return answer;
}

// PRELOGIN without encryption, then LOGIN7 with integrated security and the token: the server's answer to the
// login; nothing when it closed the connection without one.
std::optional<LoginAnswer> logIn(RawSocket& raw, const Bytes& token) {
  raw.send(wire::frame(0x12, 0x01, wire::hex("00 00 0b 00 06 01 00 11 00 01 ff 09 00 00 00 00 00 02")));
  if (!raw.receiveMessage(5000)) return std::nullopt;
  raw.send(packets(0x10, wire::login7(0x74000004, "", "", "", 4096, wire::IntegratedSecurity, token)));
  const auto reply = raw.receiveMessage(5000);
  if (!reply) return std::nullopt;
  return readAnswer(*reply);
}

// The whole exchange, leg by leg, as a client of this mechanism makes it.
LoginAnswer logInWith(RawSocket& raw, GssInitiator& client) {
  auto answer = logIn(raw, client.firstToken());
  for (int leg = 0; answer && !answer->done && answer->sspi && leg < 4; ++leg) {
    raw.send(wire::frame(0x11, 0x01, client.next(*answer->sspi)));
    const auto reply = raw.receiveMessage(5000);
    answer = reply ? std::optional(readAnswer(*reply)) : std::nullopt;
  }
  if (!answer) ADD_FAILURE() << "the server closed the connection without an answer";
  return answer.value_or(LoginAnswer{});
}

class WindowsLogin : public testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_KDC(); }
};

}  // namespace

TEST_F(WindowsLogin, TsqlWithoutAUserNameIsTheWindowsLoginOfItsTicket) {
  WindowsLoginServer scene;
  scene.createWindowsLogin("QUORVEL\\alice");
  scene.realm().addUserWithTicket("alice");
  const std::string out = runTsql(scene.server().port(), "select suser_sname(), system_user", scene.realm().folder());
  EXPECT_NE(out.find("QUORVEL\\alice\tQUORVEL\\alice"), std::string::npos) << out;

  OdbcClient odbc(scene.integratedConnectionString());
  EXPECT_EQ(odbc.scalar("select type_desc from sys.server_principals where name = suser_sname()"), "WINDOWS_LOGIN");
  EXPECT_EQ(scene.server().journalCount("login"), 3u);
  EXPECT_EQ(scene.server().journalCount("sspi"), 0u) << "Kerberos takes one leg";
}

TEST_F(WindowsLogin, APrincipalWithoutALoginIsRefusedByItsWindowsName) {
  WindowsLoginServer scene;
  scene.createWindowsLogin("QUORVEL\\alice");
  scene.realm().addUserWithTicket("bob");
  const std::string why = connectionRefusal(scene.integratedConnectionString());
  EXPECT_NE(why.find("Login failed for user 'QUORVEL\\bob'."), std::string::npos) << why;
  scene.createWindowsLogin("QUORVEL\\bob");
  EXPECT_EQ(OdbcClient(scene.integratedConnectionString()).scalar("select suser_sname()"), "QUORVEL\\bob");
}

TEST_F(WindowsLogin, DomainNamesTheLoginsInPlaceOfTheRealmsFirstLabel) {
  StandinOptions options;
  options.extraArguments = {"--domain", "CORP"};
  WindowsLoginServer scene(options);
  scene.createWindowsLogin("QUORVEL\\alice");
  scene.realm().addUserWithTicket("alice");
  EXPECT_NE(connectionRefusal(scene.integratedConnectionString()).find("Login failed for user 'CORP\\alice'."),
            std::string::npos);
  scene.createWindowsLogin("CORP\\alice");
  EXPECT_EQ(OdbcClient(scene.integratedConnectionString()).scalar("select system_user"), "CORP\\alice");
}

TEST_F(WindowsLogin, AServerWithoutAKeytabRefusesEveryWindowsLoginAsUntrusted) {
  KerberosRealm realm;
  StandinServer server;
  realm.addUserWithTicket("alice");
  realm.addSqlService(server.port(), realm.folder() / "unused.keytab");
  const std::string why = connectionRefusal("Driver=FreeTDS;Server=127.0.0.1;Port=" + std::to_string(server.port()) +
                                            ";TDS_Version=7.4;Trusted_Connection=Yes;");
  EXPECT_NE(why.find("Login failed. The login is from an untrusted domain"), std::string::npos) << why;
}

TEST(WindowsLoginStart, AKeytabThatCannotBeReadStopsTheServerNamingIt) {
  QTemporaryDir state;
  QProcess standin;
  standin.start(QString::fromStdString(testsupport::standinExecutable()),
                {"--state", state.path(), "--keytab", state.path() + "/missing.keytab"});
  ASSERT_TRUE(standin.waitForFinished(10000));
  EXPECT_EQ(standin.exitCode(), 1);
  EXPECT_THAT(standin.readAllStandardError().toStdString(),
              testing::HasSubstr("cannot read the keytab " + state.path().toStdString() + "/missing.keytab"));
}

TEST_F(WindowsLogin, SpnegoAroundKerberosLogsInAndTheServerProvesItself) {
  WindowsLoginServer scene;
  scene.createWindowsLogin("QUORVEL\\alice");
  scene.realm().addUserWithTicket("alice");
  for (const auto mechanism : {GssInitiator::Mechanism::Spnego, GssInitiator::Mechanism::Kerberos}) {
    RawSocket raw(scene.server().port());
    GssInitiator client(scene.servicePrincipal(), mechanism);
    const LoginAnswer answer = logInWith(raw, client);
    EXPECT_TRUE(answer.acknowledged);
    EXPECT_TRUE(answer.errors.empty());
    ASSERT_TRUE(answer.sspi) << "the server's last token goes with the acknowledgement";
    client.next(*answer.sspi);
    EXPECT_TRUE(client.complete()) << "the server's token proves it to the client";
  }
}

// A service account's keytab often holds the keys of its other services too: a ticket for one of those (or for
// another instance's port) opens under the server's keys but names no service of this server, and logs no one in.
TEST_F(WindowsLogin, OnlyATicketForTheServersOwnServiceLogsIn) {
  WindowsLoginServer scene;
  scene.createWindowsLogin("QUORVEL\\alice");
  scene.realm().addUserWithTicket("alice");
  const std::string otherPort = "MSSQLSvc/127.0.0.1:" + std::to_string(scene.server().port() + 1);
  const struct {
    std::string service;
    bool logsIn;
  } cases[] = {{"HTTP/127.0.0.1", false},
               {otherPort, false},
               {"MSSQLSvc/127.0.0.1", true},
               {scene.servicePrincipal(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service);
    if (c.service != scene.servicePrincipal()) {
      scene.realm().addPrincipal(c.service);
      scene.realm().exportKeys(c.service, scene.keytab());
    }
    RawSocket raw(scene.server().port());
    GssInitiator client(c.service, GssInitiator::Mechanism::Spnego);
    const LoginAnswer answer = logInWith(raw, client);
    EXPECT_EQ(answer.acknowledged, c.logsIn);
    EXPECT_EQ(answer.errors, c.logsIn ? std::vector<int>{} : std::vector<int>{UntrustedDomain});
  }
}

TEST_F(WindowsLogin, ANamedInstanceTakesItsInstanceNameInPlaceOfThePort) {
  StandinOptions named;
  named.extraArguments = {"--instance", "SALES"};
  WindowsLoginServer scene(named);
  scene.createWindowsLogin("QUORVEL\\alice");
  scene.realm().addUserWithTicket("alice");
  for (const auto& [service, logsIn] :
       {std::pair{"MSSQLSvc/127.0.0.1:sales", true}, std::pair{"MSSQLSvc/127.0.0.1", false}}) {
    SCOPED_TRACE(service);
    scene.realm().addPrincipal(service);
    scene.realm().exportKeys(service, scene.keytab());
    RawSocket raw(scene.server().port());
    GssInitiator client(service, GssInitiator::Mechanism::Kerberos);
    EXPECT_EQ(logInWith(raw, client).acknowledged, logsIn);
  }
}

// Tokens the server must not trust, each refused as from an untrusted domain, after which the server still takes a
// good one; nothing of any of them reaches the journal or the server's log.
TEST_F(WindowsLogin, TokensThatDoNotVerifyAreRefusedAndNeverWrittenDown) {
  QTemporaryDir logs;
  const std::filesystem::path errorLog = logs.path().toStdString() + "/standin.log";
  StandinOptions options;
  options.errorLog = errorLog;
  RealmOptions strictClock;
  strictClock.clockSkew = std::chrono::seconds(1);
  auto scene = std::make_unique<WindowsLoginServer>(options, strictClock);
  scene->createWindowsLogin("QUORVEL\\alice");
  scene->realm().addUserWithTicket("alice");
  const auto port = scene->server().port();
  std::vector<Bytes> sent;
  const auto refusedAsUntrusted = [&](const Bytes& token, const char* what) {
    sent.push_back(token);
    RawSocket raw(port);
    const auto answer = logIn(raw, token);
    ASSERT_TRUE(answer) << what;
    EXPECT_EQ(answer->errors, std::vector<int>{UntrustedDomain}) << what;
    EXPECT_FALSE(answer->acknowledged) << what;
    EXPECT_TRUE(raw.closedByServer(5000)) << what;
  };

  GssInitiator replayed(scene->servicePrincipal(), GssInitiator::Mechanism::Kerberos);
  const Bytes once = replayed.firstToken();
  {
    RawSocket raw(port);
    ASSERT_TRUE(logIn(raw, once).value_or(LoginAnswer{}).acknowledged);
  }
  refusedAsUntrusted(once, "the same token a second time");

  GssInitiator late(scene->servicePrincipal(), GssInitiator::Mechanism::Kerberos);
  const Bytes old = late.firstToken();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  refusedAsUntrusted(old, "a token older than the clocks may differ");

  refusedAsUntrusted(Bytes(once.begin(), once.begin() + std::ptrdiff_t(once.size() / 2)), "half a token");
  refusedAsUntrusted(wire::hex("60 09 06 07 2a 86 48 86 f7 12 01 02 02"), "a mechanism's header and nothing more");
  refusedAsUntrusted(Bytes(300, 0xA5), "bytes of no mechanism");

  // The service's key changes after the client got its ticket; the server's new keytab holds the new key only.
  GssInitiator stale(scene->servicePrincipal(), GssInitiator::Mechanism::Kerberos);
  const Bytes sealedWithOldKey = stale.firstToken();
  scene->realm().rekey(scene->servicePrincipal());
  std::filesystem::remove(scene->keytab());
  KerberosRealm::writeEmptyKeytab(scene->keytab());
  scene->realm().exportKeys(scene->servicePrincipal(), scene->keytab());
  refusedAsUntrusted(sealedWithOldKey, "a ticket sealed with a key the server no longer has");

  {
    RawSocket raw(port);
    const auto answer = logIn(raw, Bytes(70000, 0x60));
    EXPECT_FALSE(answer && answer->acknowledged) << "a login message beyond 64 KB";
  }
  scene->realm().destroyTickets();
  scene->realm().obtainTicket("alice", scene->realm().folder() / "alice.keytab");
  GssInitiator good(scene->servicePrincipal(), GssInitiator::Mechanism::Kerberos);
  RawSocket raw(port);
  EXPECT_TRUE(logInWith(raw, good).acknowledged) << "the server goes on";

  const std::string journal = readFile(scene->server().stateDir() / "journal.log");
  const std::string log = readFile(errorLog);
  EXPECT_NE(log.find("a Windows login refused"), std::string::npos) << log;
  for (const Bytes& token : sent) {
    // A run of the token's middle, as it travelled and as hexadecimal text.
    const size_t from = token.size() / 3, length = std::min<size_t>(24, token.size() - from);
    const std::string raw(token.begin() + std::ptrdiff_t(from), token.begin() + std::ptrdiff_t(from + length));
    std::string hex;
    for (const uint8_t b : raw) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    for (const std::string* written : {&journal, &log}) {
      EXPECT_EQ(written->find(raw), std::string::npos);
      EXPECT_EQ(written->find(hex), std::string::npos);
    }
  }
}
