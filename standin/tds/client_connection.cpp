#include "tds/client_connection.h"

#include "kerberos/acceptor.h"
#include "tds/login7.h"
#include "tds/packet.h"
#include "tds/prelogin.h"
#include "tds/requests.h"
#include "tds/socket_address.h"
#include "tds/tds_reply.h"
#include "tds/tls_channel.h"
#include "tds/tokens.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace standin::tds {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t MaxLoginMessage = 64 * 1024;
// Kerberos takes one leg, SPNEGO around it two or three; a client that goes on is not logging in.
constexpr int MaxSspiLegs = 8;
constexpr size_t MaxRequestMessage = 16 * 1024 * 1024;
// From the connection's first byte to the login's acknowledgement: PRELOGIN, the TLS handshake, LOGIN7 and the
// legs of a Windows login. A client on any network does all of it in well under a second.
constexpr auto HandshakeTime = std::chrono::seconds(5);
constexpr int NoLimit = -1;
// The content type of a TLS handshake record, the first byte of a ClientHello; no TDS packet type has this value.
constexpr uint8_t TlsHandshakeRecord = 0x16;

class Connection {
 public:
  Connection(int fd, int number, const ClientContext& context, const std::function<void()>& loggedIn)
      : fd_(fd), number_(number), spid_(uint16_t(50 + number % 30000)), context_(context), loggedIn_(loggedIn) {}

  void run() {
    if (!logIn()) return;
    if (loggedIn_) loggedIn_();
    in_.setMaxMessageBytes(MaxRequestMessage);
    while (!broken_) {
      auto request = read(NoLimit);
      if (!request) return;
      serve(*request);
    }
  }

 private:
  // The next complete message; nothing when the client left, the time ran out or the server is stopping.
  std::optional<ClientMessage> read(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (auto message = in_.next()) return message;
      int wait = NoLimit;
      if (timeoutMs != NoLimit) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        wait = int(left);
      }
      pollfd fds[2] = {{fd_, POLLIN, 0}, {context_.stopFd, POLLIN, 0}};
      const int ready = ::poll(fds, 2, wait);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (fds[1].revents & POLLIN)) return std::nullopt;
      if (ready == 0) continue;
      if (!receive()) return std::nullopt;
    }
  }

  // Moves what the socket holds into the assembler; false when the client is gone.
  bool receive() {
    uint8_t buffer[16 * 1024];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) {
      broken_ = true;
      return false;
    }
    arrived(std::span(buffer, size_t(got)));
    return !broken_;
  }

  // Bytes from the socket: TDS packets, or TLS records that hold them.
  void arrived(std::span<const uint8_t> bytes) {
    if (firstBytes_) {
      firstBytes_ = false;
      if (context_.encryption.strict && tlsContext() && bytes[0] == TlsHandshakeRecord) {
        tls_ = std::make_unique<TlsChannel>(*tlsContext(), true);
        recordsOnSocket_ = true;
        protection_ = Protection::Strict;
      }
    }
    if (!recordsOnSocket_) return in_.feed(bytes);
    tls_->receive(bytes);
    Bytes data;
    try {
      data = tls_->read();
    } catch (const ProtocolError&) {
      sendBare(tls_->output());  // the alert that tells the client why
      throw;
    }
    sendBare(tls_->output());
    if (tls_->closedByClient()) broken_ = true;
    if (protection_ == Protection::Strict && !data.empty() && tls_->selectedProtocol() != StrictProtocol)
      throw ProtocolError("a TLS connection from the first byte that did not ask for ALPN tds/8.0");
    in_.feed(data);
  }

  void send(std::span<const uint8_t> bytes) {
    if (!recordsOnSocket_) return sendBare(bytes);
    if (broken_) return;
    try {
      tls_->write(bytes);
    } catch (const ProtocolError& e) {
      std::fprintf(stderr, "standin: connection %d: %s\n", number_, e.what());
      broken_ = true;
      return;
    }
    sendBare(tls_->output());
  }

  void sendBare(std::span<const uint8_t> bytes) {
    while (!broken_ && !bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) {
        broken_ = true;
        return;
      }
      bytes = bytes.subspan(size_t(sent));
    }
  }

  PacketWriter::Send sender() {
    return [this](std::span<const uint8_t> bytes) { send(bytes); };
  }

  void reply(const Bytes& payload) { sendMessage(sender(), packetSize_, spid_, payload); }

  // While a batch runs: has an attention come in? A client that leaves or sends anything else also stops the batch.
  bool attentionArrived() {
    if (broken_) return true;
    // The bytes may have come in with the batch's own last packet and already wait in the assembler.
    auto message = in_.next();
    if (!message) {
      pollfd fd{fd_, POLLIN, 0};
      if (::poll(&fd, 1, 0) <= 0) return false;
      if (!receive()) return true;
      message = in_.next();
    }
    if (!message) return false;
    if (message->type == packet::Attention) {
      context_.journal.record(number_, "attention");
      return true;
    }
    throw ProtocolError("a request while the previous one is still running");
  }

  bool logIn() {
    const auto deadline = Clock::now() + HandshakeTime;
    auto timeLeft = [&] {
      return int(std::max<int64_t>(
          1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    auto message = read(timeLeft());
    if (message && message->type == packet::Prelogin) {
      const PreloginRequest request = readPrelogin(message->payload);
      // Inside TLS from the first byte, the option is answered as for a client that asked for encryption.
      const EncryptionAnswer answer = protection_ == Protection::Strict
                                          ? EncryptionAnswer{encrypt::On, Protection::Strict}
                                          : answerEncryption(encryptionMode(), request.encryption);
      reply(preloginReply(answer.value));
      if (answer.close) return false;
      if ((answer.protection == Protection::Login || answer.protection == Protection::Full) &&
          !handshakeInPrelogin(timeLeft))
        return false;
      protection_ = answer.protection;
      message = read(timeLeft());
    } else if (message && protection_ != Protection::Strict && encryptionMode() == EncryptionMode::Forced) {
      // A client without PRELOGIN (TDS 7.0) can only log in in the clear, which this server does not allow.
      return false;
    }
    if (!message) return false;
    if (message->type != packet::Login7) throw ProtocolError("a request before the login");
    if (protection_ == Protection::Login) {
      // The login alone travelled inside TLS; the client has dropped TLS and waits for the answer in the clear.
      if (in_.pending()) throw ProtocolError("more than the login inside TLS that protects the login only");
      tls_.reset();
      recordsOnSocket_ = false;
    }
    context_.journal.record(number_, "login", "tls=" + std::string(protectionName(protection_)));
    if (context_.loginFault == LoginFault::Close) return false;
    if (context_.loginFault == LoginFault::Silent) {
      while (read(NoLimit)) {
      }
      return false;
    }

    const LoginRequest login = parseLogin7(message->payload);
    version_ = negotiateVersion(login.version);
    const std::string server = context_.server.name();
    Bytes out;
    std::string loginName = login.userName;
    if (login.integratedSecurity) {
      const auto windows = authenticateWindows(login.sspi, timeLeft, out);
      if (!windows) return false;
      loginName = *windows;
    } else if (!context_.server.authenticate(login.userName, login.password)) {
      refuse(loginFailedMessage(login.userName));
      return false;
    }
    try {
      // A Windows login here is always Kerberos (alone or inside SPNEGO), which SQL Server names KERBEROS.
      const SocketEnd client = peerEnd(fd_);
      const SocketEnd local = localEnd(fd_);
      const ConnectionFacts facts{protection_ == Protection::Full || protection_ == Protection::Strict,
                                  login.integratedSecurity ? "KERBEROS" : "SQL",
                                  login.hostName,
                                  login.appName,
                                  login.processId,
                                  login.clientInterface,
                                  client.address,
                                  client.port,
                                  local.address,
                                  local.port};
      session_ = context_.server.openSession(loginName, login.database, spid_, facts);
    } catch (const LoginRefused& refused) {
      refuse(refused.message, refused.then);
      return false;
    }

    const size_t requested = context_.packetSize != 0 ? context_.packetSize
                             : login.packetSize == 0   ? DefaultPacketSize
                                                       : login.packetSize;
    const size_t negotiated = std::clamp(requested, MinPacketSize, MaxPacketSize);
    const std::string database = session_->currentDatabase();
    writeEnvChange(out, envchange::Database, database, "master");
    writeMessage(out, version_, databaseChangedAtLoginMessage(database), server);
    writeCollationChange(out);
    writeEnvChange(out, envchange::Language, "us_english", "");
    writeMessage(out, version_, languageChangedMessage("us_english"), server);
    writeLoginAck(out, version_);
    writeEnvChange(out, envchange::PacketSize, std::to_string(negotiated), std::to_string(DefaultPacketSize));
    writeDone(out, version_, token::Done, done::Final, 0, 0);
    reply(out);
    packetSize_ = negotiated;
    return !broken_;
  }

  // The GSS-API exchange of a Windows login. The client's first token came in LOGIN7; an answer that needs another
  // leg goes back alone in an SSPI token, and the client's next token comes in an SSPI message. The server's last
  // token, which proves the server to the client (Kerberos's AP-REP), goes into answer, ahead of the login's
  // acknowledgement. The login's name; nothing when the login was refused or the client left.
  std::optional<std::string> authenticateWindows(Bytes token, const std::function<int()>& timeLeft, Bytes& answer) {
    const WindowsLogins& windows = context_.windowsLogins;
    if (windows.keytab.empty()) {
      refuse(untrustedLoginMessage());
      return std::nullopt;
    }
    kerberos::SecurityContext security({windows.keytab, windows.replayCache, localPort(), windows.instance});
    for (int leg = 1;; ++leg) {
      const kerberos::Leg step = security.accept(token);
      if (step.outcome == kerberos::Leg::Outcome::Refused) return windowsLoginRefused(step.reason);
      if (step.outcome == kerberos::Leg::Outcome::Complete) {
        const auto name = kerberos::windowsLoginName(step.client, step.service, windows.domain);
        if (!name)
          return windowsLoginRefused("the client's realm " + step.client.realm + " is not the service's, " +
                                     step.service.realm);
        const auto login = context_.server.windowsLogin(*name);
        if (!login) {
          refuse(loginFailedMessage(*name));
          return std::nullopt;
        }
        if (!step.reply.empty()) writeSspi(answer, step.reply);
        return login;
      }
      if (leg == MaxSspiLegs || step.reply.empty()) return windowsLoginRefused("a GSS-API exchange without an end");
      Bytes out;
      writeSspi(out, step.reply);
      reply(out);
      auto next = read(timeLeft());
      if (!next) return std::nullopt;
      if (next->type != packet::Sspi)
        throw ProtocolError("a packet of type " + std::to_string(next->type) + " during a Windows login");
      context_.journal.record(number_, "sspi");
      token = std::move(next->payload);
    }
  }

  // GSS-API's words go to the server's standard error; the client learns no more than SQL Server tells it.
  std::nullopt_t windowsLoginRefused(const std::string& reason) {
    std::fprintf(stderr, "standin: connection %d: a Windows login refused: %s\n", number_, reason.c_str());
    refuse(untrustedLoginMessage());
    return std::nullopt;
  }

  // The port the client came in on, which the service principal of its ticket names.
  uint16_t localPort() const { return uint16_t(localEnd(fd_).port); }

  EncryptionMode encryptionMode() const {
    return tlsContext() ? context_.encryption.mode : EncryptionMode::Unavailable;
  }
  const TlsContext* tlsContext() const { return context_.encryption.tls; }

  // The TLS handshake of TDS 7.x: the client's records come in PRELOGIN packets and the server's go back in
  // PRELOGIN packets until it is done; from then on records travel bare on the socket. False when the client left
  // or the time ran out.
  bool handshakeInPrelogin(const std::function<int()>& timeLeft) {
    tls_ = std::make_unique<TlsChannel>(*tlsContext(), false);
    for (bool done = false; !done;) {
      const auto message = read(timeLeft());
      if (!message) return false;
      if (message->type != packet::Prelogin)
        throw ProtocolError("a packet of type " + std::to_string(message->type) + " during the TLS handshake");
      tls_->receive(message->payload);
      try {
        done = tls_->handshake();
      } catch (const ProtocolError&) {
        sendHandshakeRecords(tls_->output());
        throw;
      }
      sendHandshakeRecords(tls_->output());
    }
    recordsOnSocket_ = true;
    if (const Bytes early = in_.takeUnread(); !early.empty()) arrived(early);
    return !broken_;
  }

  // A flight of the 7.x handshake, split into PRELOGIN packets with EOM on the last.
  void sendHandshakeRecords(const Bytes& records) {
    if (records.empty()) return;
    PacketWriter writer(sender(), DefaultPacketSize, spid_, packet::Prelogin);
    writer.write(records);
    writer.end();
  }

  void refuse(const Message& first, const std::optional<Message>& second = std::nullopt) {
    const std::string server = context_.server.name();
    Bytes out;
    writeMessage(out, version_, first, server);
    if (second) writeMessage(out, version_, *second, server);
    writeDone(out, version_, token::Done, done::Error, 0, 0);
    reply(out);
  }

  void serve(const ClientMessage& request) {
    switch (request.type) {
      case packet::SqlBatch: return runBatch(request.payload);
      case packet::Attention:
        context_.journal.record(number_, "attention");
        return acknowledgeAttention();
      case packet::Rpc: {
        context_.journal.record(number_, "rpc");
        const std::string procedure = rpcProcedure(request.payload, version_);
        return refuseRequest(rpcNotSupportedMessage(procedure));
      }
      case packet::TransactionManager: {
        Bytes out;
        writeDone(out, version_, token::Done, done::Final, 0, 0);
        return reply(out);
      }
    }
    throw ProtocolError("a request of type " + std::to_string(request.type) + " after the login");
  }

  void refuseRequest(const Message& refusal) {
    Bytes out;
    writeMessage(out, version_, refusal, context_.server.name());
    writeDone(out, version_, token::Done, done::Error, 0, 0);
    reply(out);
  }

  void acknowledgeAttention() {
    Bytes out;
    writeDone(out, version_, token::Done, done::Attention, 0, 0);
    reply(out);
  }

  void runBatch(std::span<const uint8_t> payload) {
    const std::string text = batchText(payload, version_);
    context_.journal.record(number_, "batch", text);
    if (++batches_ == context_.closeAtBatch) return closeCleanly();
    bool protocolBroken = false;
    TdsReply out(
        sender(),
        [this, &protocolBroken] {
          try {
            return attentionArrived();
          } catch (const ProtocolError&) {
            protocolBroken = true;
            return true;
          }
        },
        version_, packetSize_, spid_, context_.server.name());
    try {
      session_->execute(text, out);
    } catch (const std::exception& e) {
      batchFailed(out, e.what());
    } catch (...) {
      batchFailed(out, "an exception of no known type");
    }
    out.finish();
    if (protocolBroken) throw ProtocolError("a request while the previous one was still running");
    if (out.attentionReceived() && !broken_) acknowledgeAttention();
  }

  // The end a server gives a connection it closes on purpose: TLS's close_notify first where records travel on the
  // socket; the socket itself is closed once the connection has been served.
  void closeCleanly() {
    if (recordsOnSocket_) {
      tls_->close();
      sendBare(tls_->output());
    }
    broken_ = true;
  }

  // The cause goes to the server's standard error only: a client never reads the server's internals.
  void batchFailed(TdsReply& out, const char* cause) {
    std::fprintf(stderr, "standin: a batch on connection %d failed: %s\n", number_, cause);
    out.message(batchFailedMessage());
    out.done(DoneKind::Done, true, std::nullopt);
  }

  int fd_;
  int number_;
  uint16_t spid_;
  const ClientContext& context_;
  const std::function<void()>& loggedIn_;
  MessageAssembler in_{MaxLoginMessage};
  Version version_ = Tds74;
  size_t packetSize_ = DefaultPacketSize;
  std::unique_ptr<Session> session_;
  bool broken_ = false;
  int batches_ = 0;
  bool firstBytes_ = true;
  std::unique_ptr<TlsChannel> tls_;
  bool recordsOnSocket_ = false;  // TDS packets travel inside TLS records on the socket
  Protection protection_ = Protection::None;
};

}  // namespace

void serveClient(int fd, int number, const ClientContext& context, const std::function<void()>& loggedIn) {
  try {
    Connection(fd, number, context, loggedIn).run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "standin: connection %d ended: %s\n", number, e.what());
  } catch (...) {
    std::fprintf(stderr, "standin: connection %d ended by an exception of no known type\n", number);
  }
}

}  // namespace standin::tds
