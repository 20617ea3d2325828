// Encryption as SQL Server does it, through independent clients: FreeTDS's tsql with a freetds.conf of its own,
// the FreeTDS ODBC driver, and tedious speaking TDS 8.0 strict to a certificate of a test CA; handshakes that go
// wrong end their own connection only; certificates that cannot be used stop the start.

#include "named_case.h"
#include "odbc_client.h"
#include "raw_socket.h"
#include "standin_journal.h"
#include "standin_server.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <filesystem>
#include <fstream>
#include <functional>

using testsupport::OdbcClient;
using testsupport::StandinOptions;
using testsupport::StandinServer;
using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

namespace {

struct ProcessResult {
  int exitCode = -1;  // -1: did not start, crashed or ran out of time
  std::string output;  // standard output and error together
};

ProcessResult runProcess(const QString& program, const QStringList& args, const QProcessEnvironment& environment,
                         const std::string& input = {}, int timeoutMs = 30000) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  ProcessResult result;
  if (!process.waitForStarted(5000)) return result;
  process.write(input.data(), qint64(input.size()));
  process.closeWriteChannel();
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(2000);
  } else if (process.exitStatus() == QProcess::NormalExit) {
    result.exitCode = process.exitCode();
  }
  result.output = process.readAll().toStdString();
  return result;
}

// A CA of the test's own, and a certificate for localhost and 127.0.0.1 that it signed, made by the openssl CLI.
class TestCa {
 public:
  TestCa() {
    const auto openssl = [&](const QStringList& args) {
      const ProcessResult r = runProcess("openssl", args, QProcessEnvironment::systemEnvironment());
      if (r.exitCode != 0) ADD_FAILURE() << "openssl " << args.join(' ').toStdString() << ": " << r.output;
    };
    std::ofstream(path("server.ext")) << "subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n";
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Quorvel test CA",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign",
             "-keyout", q(path("ca.key")), "-out", q(ca())});
    openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", q(key()), "-out",
             q(path("server.csr"))});
    openssl({"x509", "-req", "-in", q(path("server.csr")), "-CA", q(ca()), "-CAkey", q(path("ca.key")),
             "-CAcreateserial", "-days", "2", "-extfile", q(path("server.ext")), "-out", q(certificate())});
  }
  fs::path ca() const { return path("ca.pem"); }
  fs::path caKey() const { return path("ca.key"); }
  fs::path certificate() const { return path("server.pem"); }
  fs::path key() const { return path("server.key"); }

 private:
  fs::path path(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
  static QString q(const fs::path& p) { return QString::fromStdString(p.string()); }
  QTemporaryDir dir_;
};

// tsql logged in through a freetds.conf of its own (a 0600 file in a temporary folder) that sets the encryption
// level; FreeTDS's dump of the connection comes back too, for what the client itself says of the handshake.
struct TsqlRun {
  bool connected;
  std::string output;
  std::string dump;
};

TsqlRun tsql(const StandinServer& server, const std::string& encryption, const std::string& extraConfig = {}) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  {
    std::ofstream conf(folder / "freetds.conf");
    conf << "[standin]\n  host = 127.0.0.1\n  port = " << server.port() << "\n  tds version = 7.4\n"
         << "  encryption = " << encryption << "\n" << extraConfig;
  }
  fs::permissions(folder / "freetds.conf", fs::perms::owner_read | fs::perms::owner_write);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("FREETDSCONF", QString::fromStdString((folder / "freetds.conf").string()));
  environment.insert("TDSDUMP", QString::fromStdString((folder / "tds.dump").string()));
  const ProcessResult r = runProcess("tsql", {"-S", "standin", "-U", "sa", "-P",
                                              QString::fromStdString(server.saPassword())},
                                     environment, "select 40 + 2 as answer\ngo\nexit\n");
  std::ifstream dumpFile(folder / "tds.dump");
  const std::string dump((std::istreambuf_iterator<char>(dumpFile)), std::istreambuf_iterator<char>());
  return {r.output.find("\n42\n") != std::string::npos, r.output, dump};
}

// The protection the server journalled for each login, in order: "tls=none", "tls=login", ….
std::vector<std::string> loginProtections(const StandinServer& server) {
  std::vector<std::string> protections;
  for (const auto& entry : testsupport::readJournal(server.stateDir() / "journal.log"))
    if (entry.kind == "login") protections.push_back(entry.text);
  return protections;
}

StandinOptions withArguments(std::vector<std::string> arguments) {
  StandinOptions options;
  options.extraArguments = std::move(arguments);
  return options;
}

struct TsqlCase : testsupport::NamedCase {
  std::vector<std::string> serverArguments;
  const char* encryption;          // tsql's level: off, request or require
  const char* tsqlProtection;      // the journal's word for tsql's login; nullptr: tsql does not get in
  const char* odbcProtection;      // and for the ODBC driver's default ("request") that comes after it
};

class TsqlEncryption : public testing::TestWithParam<TsqlCase> {};

TEST_P(TsqlEncryption, ProtectsTheConnectionAsTheServerAndTheClientAgree) {
  const TsqlCase& c = GetParam();
  StandinServer server(withArguments(c.serverArguments));
  const TsqlRun run = tsql(server, c.encryption);
  EXPECT_EQ(run.connected, c.tsqlProtection != nullptr) << run.output;
  const bool encrypted = c.tsqlProtection && std::string(c.tsqlProtection) != "tls=none";
  EXPECT_EQ(run.dump.find("handshake succeeded") != std::string::npos, encrypted)
      << "what tsql itself says of the TLS handshake";

  // The server goes on serving, and its view of a session is the journal's: only a whole session inside TLS is
  // encrypted.
  EXPECT_EQ(OdbcClient(server.odbcConnectionString())
                .scalar("select encrypt_option from sys.dm_exec_connections where session_id = @@SPID"),
            std::string(c.odbcProtection) == "tls=full" ? "TRUE" : "FALSE");
  std::vector<std::string> expected;
  if (c.tsqlProtection) expected.push_back(c.tsqlProtection);
  expected.push_back(c.odbcProtection);
  EXPECT_EQ(loginProtections(server), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TsqlEncryption,
    testing::Values(TsqlCase{"defaultServerRequire", {}, "require", "tls=full", "tls=login"},
                    TsqlCase{"defaultServerRequest", {}, "request", "tls=login", "tls=login"},
                    TsqlCase{"defaultServerOff", {}, "off", "tls=none", "tls=login"},
                    TsqlCase{"forcedServerRequire", {"--force-encryption"}, "require", "tls=full", "tls=full"},
                    TsqlCase{"forcedServerRequest", {"--force-encryption"}, "request", "tls=full", "tls=full"},
                    TsqlCase{"forcedServerRefusesOff", {"--force-encryption"}, "off", nullptr, "tls=full"},
                    TsqlCase{"serverWithoutTlsRefusedByRequire", {"--no-encryption"}, "require", nullptr, "tls=none"},
                    TsqlCase{"serverWithoutTlsRequest", {"--no-encryption"}, "request", "tls=none", "tls=none"}),
    testsupport::caseName);

TEST(TlsCertificate, TheSelfSignedOneIsTheStateFoldersAndOutlivesARestart) {
  StandinServer server;
  const fs::path own = server.stateDir() / "tls-certificate.pem";
  const std::string trustOwn = "  ca file = " + own.string() + "\n  check certificate hostname = no\n";
  EXPECT_TRUE(tsql(server, "require", trustOwn).connected) << "the client trusts the state folder's certificate";
  server.restart();
  EXPECT_TRUE(tsql(server, "require", trustOwn).connected) << "and the server still shows it after a restart";
  const TestCa other;
  EXPECT_FALSE(tsql(server, "require", "  ca file = " + other.ca().string() + "\n").connected)
      << "a client that trusts another CA refuses it";
}

TEST(TlsCertificate, FilesThatCannotBeUsedStopTheStartWithExitOneNamingTheFile) {
  const TestCa ca;
  QTemporaryDir state;
  const fs::path missing = fs::path(state.path().toStdString()) / "missing.pem";
  const struct {
    const char* name;
    fs::path certificate, key;
    std::string named;
  } rows[] = {
      {"a certificate file that is not there", missing, ca.key(), missing.string()},
      {"a key of another certificate", ca.certificate(), ca.caKey(), ca.caKey().string()},
  };
  const std::string keyText = [&] {
    std::ifstream in(ca.caKey());
    std::string line, body;
    while (std::getline(in, line))
      if (!line.starts_with("-----")) body = line;  // a line of the key's base64
    return body;
  }();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ProcessResult r = runProcess(
        QString::fromStdString(testsupport::standinExecutable()),
        {"--state", state.path(), "--certificate", QString::fromStdString(row.certificate.string()), "--private-key",
         QString::fromStdString(row.key.string())},
        QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find(row.named), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("listening"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(keyText), std::string::npos) << "nothing of the key is printed";
  }
}

// tedious 18, installed by npm into the build folder the first time. One test drives it all, so that two test
// processes never install it at once.
TEST(Tedious, SpeaksStrictTdsEightAndSevenXOverTlsToACertificateItTrusts) {
  const fs::path folder = TEDIOUS_INSTALL_DIR;
  const fs::path tedious = folder / "node_modules" / "tedious";
  if (QProcess::execute("node", {"--version"}) != 0) GTEST_SKIP() << "no node on the PATH to run tedious with";
  if (!fs::exists(tedious / "package.json")) {
    fs::create_directories(folder);
    const ProcessResult install = runProcess(
        "npm", {"install", "--prefix", QString::fromStdString(folder.string()), "--no-audit", "--no-fund",
                "--loglevel=error", "tedious@18"},
        QProcessEnvironment::systemEnvironment(), {}, 90000);
    if (install.exitCode != 0 || !fs::exists(tedious / "package.json"))
      GTEST_SKIP() << "npm could not install tedious@18 into " << folder << ": " << install.output;
  }

  const TestCa ca;
  StandinServer strict(withArguments({"--strict", "--certificate", ca.certificate().string(), "--private-key",
                                      ca.key().string()}));
  StandinServer plain(withArguments({"--certificate", ca.certificate().string(), "--private-key", ca.key().string()}));
  QTemporaryDir scratch;
  const fs::path script = fs::path(scratch.path().toStdString()) / "connect.js";
  std::ofstream(script) << R"(
const { Connection, Request } = require(process.env.TEDIOUS);
const encrypt = process.env.ENCRYPT === 'strict' ? 'strict' : process.env.ENCRYPT === 'true';
const connection = new Connection({
  server: 'localhost',
  authentication: { type: 'default', options: { userName: 'sa', password: process.env.SA_PASSWORD } },
  options: { port: Number(process.env.PORT), encrypt, trustServerCertificate: false, connectTimeout: 10000 },
});
connection.on('connect', (error) => {
  if (error) { console.log('connect failed: ' + error.message); process.exit(1); }
  const request = new Request("select N'inside TLS' as greeting", (failure) => {
    if (failure) { console.log('batch failed: ' + failure.message); process.exit(1); }
    connection.close();
  });
  request.on('row', (columns) => console.log('row: ' + columns[0].value));
  connection.execSqlBatch(request);
});
connection.on('end', () => process.exit(0));
connection.connect();
)";
  const auto connect = [&](const StandinServer& server, const char* encrypt) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TEDIOUS", QString::fromStdString(tedious.string()));
    environment.insert("SA_PASSWORD", QString::fromStdString(server.saPassword()));
    environment.insert("PORT", QString::number(server.port()));
    environment.insert("ENCRYPT", encrypt);
    environment.insert("NODE_EXTRA_CA_CERTS", QString::fromStdString(ca.ca().string()));
    return runProcess("node", {QString::fromStdString(script.string())}, environment);
  };

  const ProcessResult strictLogin = connect(strict, "strict");
  EXPECT_EQ(strictLogin.exitCode, 0) << strictLogin.output;
  EXPECT_NE(strictLogin.output.find("row: inside TLS"), std::string::npos) << strictLogin.output;
  const ProcessResult sevenX = connect(strict, "true");
  EXPECT_NE(sevenX.output.find("row: inside TLS"), std::string::npos) << "7.x beside strict: " << sevenX.output;
  EXPECT_EQ(loginProtections(strict), (std::vector<std::string>{"tls=strict", "tls=full"}));

  const ProcessResult refused = connect(plain, "strict");
  EXPECT_NE(refused.exitCode, 0) << "a server without --strict does not take TLS from the first byte";
  EXPECT_EQ(OdbcClient(plain.odbcConnectionString()).scalar("select 1"), "1");
  EXPECT_EQ(loginProtections(plain), std::vector<std::string>{"tls=login"});
}

// One packet of the given type, EOM set, around a payload.
Bytes packet(unsigned char type, const Bytes& payload) {
  const size_t length = payload.size() + 8;
  Bytes out(length);
  out[0] = type;
  out[1] = 0x01;
  out[2] = static_cast<unsigned char>(length >> 8);
  out[3] = static_cast<unsigned char>(length);
  std::copy(payload.begin(), payload.end(), out.begin() + 8);
  return out;
}

// A PRELOGIN that asks for encryption (VERSION, ENCRYPTION = ON).
Bytes preloginAskingForTls() {
  return packet(0x12, {0x00, 0x00, 0x0B, 0x00, 0x06, 0x01, 0x00, 0x11, 0x00, 0x01, 0xFF, 0x09, 0x00, 0x00, 0x00, 0x00,
                       0x00, 0x01});
}

// The ClientHello of a TLS 1.2 client, as OpenSSL writes it.
Bytes clientHello() {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
  SSL* ssl = SSL_new(context);
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl, in, out);
  SSL_set_connect_state(ssl);
  SSL_do_handshake(ssl);
  Bytes hello(BIO_ctrl_pending(out));
  BIO_read(out, hello.data(), int(hello.size()));
  SSL_free(ssl);
  SSL_CTX_free(context);
  return hello;
}

// The ClientHello cut short inside its extensions, with the record's and the message's lengths made to agree, so
// that the server has the whole record and finds the message broken.
Bytes truncatedClientHello() {
  Bytes hello = clientHello();
  const size_t cut = 20;
  hello.resize(hello.size() - cut);
  const size_t record = (size_t(hello[3]) << 8 | hello[4]) - cut;
  hello[3] = static_cast<unsigned char>(record >> 8);
  hello[4] = static_cast<unsigned char>(record);
  const size_t message = (size_t(hello[6]) << 16 | size_t(hello[7]) << 8 | hello[8]) - cut;
  hello[6] = static_cast<unsigned char>(message >> 16);
  hello[7] = static_cast<unsigned char>(message >> 8);
  hello[8] = static_cast<unsigned char>(message);
  return hello;
}

}  // namespace

TEST(TlsBadInput, EndsThatConnectionOnlyAndTheServerServesTheNext) {
  StandinServer server(withArguments({"--strict"}));
  OdbcClient established(server.odbcConnectionString());
  const Bytes hello = clientHello();
  using Steps = std::function<void(wiretest::RawSocket&)>;
  const auto askForTls = [](wiretest::RawSocket& raw) {
    raw.send(preloginAskingForTls());
    const auto answer = raw.receiveMessage(3000);
    ASSERT_TRUE(answer && answer->size() > 32);
    EXPECT_EQ(answer->at(32), 0x01) << "encryption on";
  };
  const struct {
    const char* name;
    Steps steps;
  } rows[] = {
      {"a truncated ClientHello in a PRELOGIN packet",
       [&](wiretest::RawSocket& raw) {
         askForTls(raw);
         raw.send(packet(0x12, truncatedClientHello()));
         EXPECT_TRUE(raw.closedByServer(3000));
       }},
      {"garbage in a PRELOGIN packet in the middle of the handshake",
       [&](wiretest::RawSocket& raw) {
         askForTls(raw);
         raw.send(packet(0x12, hello));
         EXPECT_TRUE(raw.receiveMessage(3000)) << "the server's first flight";
         raw.send(packet(0x12, Bytes(300, 0x5A)));
         EXPECT_TRUE(raw.closedByServer(3000));
       }},
      {"a client gone in the middle of the handshake",
       [&](wiretest::RawSocket& raw) {
         askForTls(raw);
         raw.send(packet(0x12, hello));
         EXPECT_TRUE(raw.receiveMessage(3000));
         raw.close();
       }},
      {"LOGIN7 in the clear after asking for encryption",
       [&](wiretest::RawSocket& raw) {
         askForTls(raw);
         raw.send(packet(0x10, Bytes(86, 0)));
         EXPECT_TRUE(raw.closedByServer(3000));
       }},
      {"a first byte of TLS followed by garbage",
       [&](wiretest::RawSocket& raw) {
         Bytes record{0x16, 0x03, 0x01, 0x00, 0x40};
         record.resize(5 + 0x40, 0xEE);
         raw.send(record);
         EXPECT_TRUE(raw.closedByServer(3000));
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    {
      wiretest::RawSocket raw(server.port());
      row.steps(raw);
    }
    EXPECT_EQ(OdbcClient(server.odbcConnectionString()).scalar("select 1"), "1");
  }
  EXPECT_EQ(established.scalar("select 2"), "2");
  EXPECT_EQ(server.journalCount("login"), 1 + std::size(rows)) << "no raw client got as far as a login";
}
