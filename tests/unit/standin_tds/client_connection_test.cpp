// One connection end to end over a socket pair, against a fake engine: handshake, batches, attention, refusals,
// and bad input that must end the connection and nothing else.

#include "tds/client_connection.h"
#include "tds/tokens.h"
#include "wire.h"

#include "named_case.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

using namespace standin;
using namespace standin::tds;
using wire::frame;
using wire::hex;
using wire::operator+;

namespace {

const std::string Password = "Secret-9";

class FakeSession : public Session {
 public:
  explicit FakeSession(std::atomic<bool>& waiting) : waiting_(waiting) {}
  const std::string& currentDatabase() const override { return database_; }
  void execute(const std::string& batch, Reply& reply) override {
    if (batch == "wait") {
      waiting_ = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!reply.cancelled() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return;
    }
    if (batch == "fail") throw std::runtime_error("boom");
    if (batch == "rows") {
      reply.columns({{"text", SqlType::NVarChar, 0}});
      for (int i = 0; i < 50; ++i) reply.row({std::string(100, 'x')});
      reply.done(DoneKind::Done, false, 50);
      return;
    }
    reply.message({0, 1, 0, batch, 1, {}});
    reply.done(DoneKind::Done, false, std::nullopt);
  }

 private:
  std::atomic<bool>& waiting_;
  std::string database_ = "master";
};

class FakeServer : public Server {
 public:
  std::string name() const override { return "FAKE"; }
  bool authenticate(const std::string& login, const std::string& password) override {
    return login == "sa" && password == Password;
  }
  std::optional<std::string> windowsLogin(const std::string&) override { return std::nullopt; }
  std::unique_ptr<Session> openSession(const std::string&, const std::string& database, int,
                                       const ConnectionFacts&) override {
    if (database == "nosuch")
      throw LoginRefused{{4060, 1, 11, "Cannot open database \"nosuch\" requested by the login. The login failed.", 1, {}},
                         Message{18456, 1, 14, "Login failed for user 'sa'.", 1, {}}};
    if (database == "closed") throw LoginRefused{{18488, 1, 14, "Login failed for user 'sa'. Reason: x.", 1, {}}, {}};
    return std::make_unique<FakeSession>(waiting);
  }

  std::atomic<bool> waiting = false;  // a "wait" batch has begun and waits for its cancel
};

Bytes message(Version v, const Message& m) {
  Bytes out;
  writeMessage(out, v, m, "FAKE");
  return out;
}

Bytes doneToken(Version v, uint16_t status, uint64_t count = 0, uint16_t cmd = 0) {
  Bytes out;
  writeDone(out, v, token::Done, status, cmd, count);
  return out;
}

Bytes allHeaders() { return hex("16 00 00 00 12 00 00 00 02 00 00 00 00 00 00 00 00 00 01 00 00 00"); }

class ClientConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = std::filesystem::temp_directory_path() / ("standin-tds-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::create_directories(dir_);
    journal_.emplace(dir_ / "journal.log");
    ASSERT_EQ(::pipe(stop_), 0);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    client_ = fds[0];
    server_ = std::thread([this, fd = fds[1]] {
      serveClient(fd, 1, ClientContext{engine_, *journal_, stop_[0], announcedPacketSize()});
      ::close(fd);
      ended_ = true;
    });
  }

  virtual size_t announcedPacketSize() const { return 0; }

  void TearDown() override {
    ::close(client_);
    server_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
    journal_.reset();
    std::filesystem::remove_all(dir_);
  }

  void send(const Bytes& bytes) { ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }

  // The next reply message's payload with each packet's header checked; nothing when the server closed.
  std::optional<Bytes> receive(size_t packetLimit = 4096) {
    Bytes payload;
    for (;;) {
      Bytes header = readExactly(8);
      if (header.empty()) return std::nullopt;
      EXPECT_EQ(header[0], 0x04);
      const size_t length = size_t(header[2]) << 8 | header[3];
      EXPECT_LE(length, packetLimit);
      EXPECT_NE(header[4] << 8 | header[5], 0) << "the SPID goes into every reply";
      const Bytes body = readExactly(length - 8);
      payload.insert(payload.end(), body.begin(), body.end());
      if (header[1] & 0x01) return payload;
    }
  }

  Bytes readExactly(size_t n) {
    Bytes out(n);
    size_t got = 0;
    while (got < n) {
      pollfd p{client_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) {
        ADD_FAILURE() << "no answer within 5 s";
        return {};
      }
      const ssize_t r = ::recv(client_, out.data() + got, n - got, 0);
      if (r <= 0) return {};
      got += size_t(r);
    }
    return out;
  }

  bool serverClosed() { return !receive().has_value(); }

  // Whether what the server thread does sets the flag within 5 s.
  static bool eventually(const std::atomic<bool>& flag) {
    for (int i = 0; i < 500 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag;
  }

  void logIn(uint32_t version = 0x74000004, uint32_t packetSize = 4096) {
    send(frame(0x12, 0x01, hex("00 00 06 00 01 ff 09 00 00 00 00 00 00")));
    ASSERT_TRUE(receive());
    send(frame(0x10, 0x01, wire::login7(version, "sa", Password, "", packetSize)));
    const auto reply = receive();
    ASSERT_TRUE(reply);
    ASSERT_GE(reply->size(), 13u);
    // LOGINACK with the answered version is there, and the last token is a final DONE.
    Bytes ack;
    writeLoginAck(ack, negotiateVersion(version));
    EXPECT_NE(std::search(reply->begin(), reply->end(), ack.begin(), ack.end()), reply->end());
    const size_t doneSize = version >= 0x72000000 ? 13 : 9;
    EXPECT_EQ(Bytes(reply->end() - std::ptrdiff_t(doneSize), reply->end()),
              doneToken(negotiateVersion(version), done::Final));
  }

  void batch(const std::string& text, Version v = Tds74) {
    Bytes payload = v.atLeast72() ? allHeaders() : Bytes{};
    send(frame(0x01, 0x01, payload + wire::utf16(text)));
  }

  std::vector<std::string> journal() {
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "journal.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  FakeServer engine_;
  std::filesystem::path dir_;
  std::optional<Journal> journal_;
  int stop_[2] = {-1, -1};
  int client_ = -1;
  std::thread server_;
  std::atomic<bool> ended_ = false;
};

}  // namespace

TEST_F(ClientConnectionTest, LogsInAndRunsBatches) {
  send(frame(0x12, 0x01, hex("00 00 06 00 01 ff 09 00 00 00 00 00 00")));
  const auto prelogin = receive();
  ASSERT_TRUE(prelogin);
  EXPECT_EQ(prelogin->at(32), 0x02) << "encryption not supported";
  send(frame(0x10, 0x01, wire::login7(0x74000004, "sa", Password)));
  const auto login = receive();
  ASSERT_TRUE(login);
  Bytes ack;
  writeLoginAck(ack, Tds74);
  EXPECT_NE(std::search(login->begin(), login->end(), ack.begin(), ack.end()), login->end());

  batch("hello\r\nthere");
  EXPECT_EQ(receive(), message(Tds74, {0, 1, 0, "hello\r\nthere", 1, {}}) + doneToken(Tds74, done::Final));
  batch("again");
  EXPECT_EQ(receive(), message(Tds74, {0, 1, 0, "again", 1, {}}) + doneToken(Tds74, done::Final));
  EXPECT_EQ(journal(), (std::vector<std::string>{"1 login tls=none", "1 batch hello\\r\\nthere", "1 batch again"}));
}

TEST_F(ClientConnectionTest, SevenOneClientsGetSevenOneFormatsAndSendNoAllHeaders) {
  logIn(0x71000001);
  batch("hi", Tds71);
  EXPECT_EQ(receive(), message(Tds71, {0, 1, 0, "hi", 1, {}}) + doneToken(Tds71, done::Final));
}

TEST_F(ClientConnectionTest, AWrongPasswordGetsLoginFailedAndTheConnectionCloses) {
  send(frame(0x10, 0x01, wire::login7(0x74000004, "sa", "Wrong-7")));
  EXPECT_EQ(receive(), message(Tds74, {18456, 1, 14, "Login failed for user 'sa'.", 1, {}}) +
                           doneToken(Tds74, done::Error));
  EXPECT_TRUE(serverClosed());
  EXPECT_EQ(journal(), std::vector<std::string>{"1 login tls=none"});
}

TEST_F(ClientConnectionTest, AWindowsLoginToAServerWithoutAKeytabIsFromAnUntrustedDomain) {
  send(frame(0x10, 0x01,
             wire::login7(0x74000004, "", "", "", 4096, wire::IntegratedSecurity, hex("60 82 01 02 06 09 2a 86"))));
  EXPECT_EQ(receive(), message(Tds74, {18452, 1, 14,
                                       "Login failed. The login is from an untrusted domain and cannot be used with "
                                       "Integrated authentication.",
                                       1, {}}) +
                           doneToken(Tds74, done::Error));
  EXPECT_TRUE(serverClosed());
}

TEST_F(ClientConnectionTest, ARefusedDatabaseSendsTheEnginesMessageThenLoginFailed) {
  send(frame(0x10, 0x01, wire::login7(0x74000004, "sa", Password, "nosuch")));
  EXPECT_EQ(receive(),
            message(Tds74, {4060, 1, 11, "Cannot open database \"nosuch\" requested by the login. The login failed.", 1, {}}) +
                message(Tds74, {18456, 1, 14, "Login failed for user 'sa'.", 1, {}}) + doneToken(Tds74, done::Error));
  EXPECT_TRUE(serverClosed());
}

TEST_F(ClientConnectionTest, ARefusalOfOneMessageIsSentAlone) {
  send(frame(0x10, 0x01, wire::login7(0x74000004, "sa", Password, "closed")));
  EXPECT_EQ(receive(), message(Tds74, {18488, 1, 14, "Login failed for user 'sa'. Reason: x.", 1, {}}) +
                           doneToken(Tds74, done::Error));
  EXPECT_TRUE(serverClosed());
}

TEST_F(ClientConnectionTest, AttentionStopsARunningBatchAndIsAcknowledgedInAMessageOfItsOwn) {
  logIn();
  batch("wait");
  ASSERT_TRUE(eventually(engine_.waiting)) << "the batch never began";
  send(hex("06 01 00 08 00 00 01 00"));
  EXPECT_EQ(receive(), doneToken(Tds74, done::Final)) << "the cancelled reply ends with its DONE";
  EXPECT_EQ(receive(), doneToken(Tds74, done::Attention)) << "then the acknowledgement alone";
  batch("after");
  EXPECT_EQ(receive(), message(Tds74, {0, 1, 0, "after", 1, {}}) + doneToken(Tds74, done::Final));
  EXPECT_EQ(journal(), (std::vector<std::string>{"1 login tls=none", "1 batch wait", "1 attention", "1 batch after"}));
}

TEST_F(ClientConnectionTest, AttentionWhileIdleGetsTheAcknowledgementAlone) {
  logIn();
  batch("done already");
  ASSERT_TRUE(receive());
  send(hex("06 01 00 08 00 00 01 00"));
  EXPECT_EQ(receive(), doneToken(Tds74, done::Attention));
  batch("still here");
  EXPECT_EQ(receive(), message(Tds74, {0, 1, 0, "still here", 1, {}}) + doneToken(Tds74, done::Final));
}

TEST_F(ClientConnectionTest, RpcIsRefusedAndTransactionRequestsAreDone) {
  logIn();
  send(frame(0x03, 0x01, allHeaders() + hex("ff ff 02 00 00 00")));
  EXPECT_EQ(receive(), message(Tds74, {40517, 1, 16,
                                       "Remote procedure calls (sp_cursoropen) are not supported by this server; "
                                       "send the statement as a SQL batch.",
                                       1, {}}) +
                           doneToken(Tds74, done::Error));
  send(frame(0x0E, 0x01, allHeaders() + hex("05 00 00")));
  EXPECT_EQ(receive(), doneToken(Tds74, done::Final));
  EXPECT_EQ(journal(), (std::vector<std::string>{"1 login tls=none", "1 rpc"}));
}

TEST_F(ClientConnectionTest, AnEngineFailureBecomesAnErrorAndTheSessionGoesOn) {
  logIn();
  batch("fail");
  const auto reply = receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->at(0), token::Error);
  EXPECT_EQ(Bytes(reply->end() - 13, reply->end()), doneToken(Tds74, done::Error));
  batch("ok");
  EXPECT_TRUE(receive());
}

TEST_F(ClientConnectionTest, RepliesKeepToTheNegotiatedPacketSize) {
  logIn(0x74000004, 512);
  batch("rows");
  const auto reply = receive(512);
  ASSERT_TRUE(reply);
  EXPECT_GT(reply->size(), 5000u);
  EXPECT_EQ(Bytes(reply->end() - 13, reply->end()), doneToken(Tds74, done::Count, 50, 0xC1));
}

class AnnouncedPacketSize : public ClientConnectionTest {
  size_t announcedPacketSize() const override { return 512; }
};

TEST_F(AnnouncedPacketSize, OverridesWhatTheClientAskedFor) {
  send(frame(0x10, 0x01, wire::login7(0x74000004, "sa", Password, "", 4096)));
  const auto login = receive();
  ASSERT_TRUE(login);
  Bytes change;
  writeEnvChange(change, envchange::PacketSize, "512", "4096");
  EXPECT_NE(std::search(login->begin(), login->end(), change.begin(), change.end()), login->end());
  batch("rows");
  EXPECT_TRUE(receive(512));
}

TEST_F(ClientConnectionTest, StoppingTheServerEndsAnIdleConnection) {
  logIn();
  ASSERT_EQ(::write(stop_[1], "x", 1), 1);
  EXPECT_TRUE(serverClosed());
}

TEST_F(ClientConnectionTest, ADisappearingClientEndsTheRunningBatch) {
  logIn();
  batch("wait");
  ASSERT_TRUE(eventually(engine_.waiting)) << "the batch never began";
  ::shutdown(client_, SHUT_WR);
  EXPECT_TRUE(eventually(ended_));
}

namespace {

struct BadCase : testsupport::NamedCase {
  bool afterLogin;
  Bytes bytes;
};

const BadCase BadCases[] = {
    {"not TDS at all", false, Bytes{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n'}},
    {"length shorter than a header", false, hex("12 01 00 03 00 00 00 00")},
    {"a batch before the login", false, frame(0x01, 0x01, allHeaders() + wire::utf16("select 1"))},
    {"LOGIN7 that points outside itself",
     false,
     [] {
       Bytes login = wire::login7(0x74000004, "sa", "x");
       login[42] = 0xF0;
       return frame(0x10, 0x01, login);
     }()},
    {"PRELOGIN table running off its end", false, frame(0x12, 0x01, hex("00 00 06 00"))},
    {"a second batch while one runs", true,
     frame(0x01, 0x01, allHeaders() + wire::utf16("wait")) + frame(0x01, 0x01, allHeaders() + wire::utf16("x"))},
    {"ALL_HEADERS longer than the batch", true, frame(0x01, 0x01, hex("ff 00 00 00 00 00"))},
    {"a packet type no client sends", true, frame(0x04, 0x01, hex("00"))},
    {"an SSPI message in place of the login", false, frame(0x11, 0x01, hex("60 03 06 01 00"))},
    {"an SSPI message after a SQL login", true, frame(0x11, 0x01, hex("60 03 06 01 00"))},
};

}  // namespace

// Each case goes to a fresh connection, which the server must close (and the test program must survive).
class BadInputCases : public ClientConnectionTest, public testing::WithParamInterface<BadCase> {};

TEST_P(BadInputCases, EndTheConnection) {
  if (GetParam().afterLogin) logIn();
  send(GetParam().bytes);
  // A batch that was running when the bad input came ends with its reply first.
  for (int i = 0; i < 3; ++i)
    if (serverClosed()) return;
  ADD_FAILURE() << "the connection stayed open";
}

INSTANTIATE_TEST_SUITE_P(Wire, BadInputCases, testing::ValuesIn(BadCases),
                         [](const auto& info) {
                           std::string n;
                           for (const char* c = info.param.name; *c; ++c) n += std::isalnum(*c) ? *c : '_';
                           return n;
                         });

TEST_F(ClientConnectionTest, AHalfSentLoginEndsWhenTheClientLeaves) {
  const Bytes login = frame(0x10, 0x01, wire::login7(0x74000004, "sa", Password));
  send(Bytes(login.begin(), login.begin() + 40));
  ::shutdown(client_, SHUT_WR);
  EXPECT_TRUE(serverClosed());
}
