#pragma once
// One connection's TLS session. OpenSSL reads and writes memory buffers, never the socket: the connection moves
// the records, inside PRELOGIN packets during a TDS 7.x handshake and bare on the socket after it (or from the
// first byte, for TDS 8.0). Failures are ProtocolErrors carrying OpenSSL's reasons; they end this connection only.

#include "tds/bytes.h"
#include "tds/tls_context.h"

#include <string>

namespace standin::tds {

class TlsChannel {
 public:
  // strict: a TDS 8.0 connection, which may use TLS 1.3. A 7.x handshake is held to TLS 1.2, as SQL Server holds
  // it (1.3 came to TDS with 8.0): FreeTDS 1.3.17 and tedious both fail a 7.x login over TLS 1.3 inside PRELOGIN.
  TlsChannel(const TlsContext& context, bool strict);
  ~TlsChannel();
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  // Records that came from the client.
  void receive(std::span<const uint8_t> records);
  // Takes the handshake as far as the records received allow; true once it is complete.
  bool handshake();
  // The data the records received so far decrypt to (finishing the handshake first where it is not yet done).
  Bytes read();
  // Encrypts data for the client.
  void write(std::span<const uint8_t> data);
  // Ends the session with a close_notify alert, which output() then holds.
  void close();
  // The records to send to the client (handshake flights, encrypted data, alerts) since the last call.
  Bytes output();

  // The client ended TLS with a close_notify alert.
  bool closedByClient() const { return closed_; }
  bool handshakeDone() const;
  // The protocol ALPN selected; empty when none was.
  std::string selectedProtocol() const;

 private:
  [[noreturn]] void fail(const char* step, int result);

  SSL* ssl_;
  BIO* incoming_;  // owned by ssl_
  BIO* outgoing_;  // owned by ssl_
  bool closed_ = false;
};

}  // namespace standin::tds
