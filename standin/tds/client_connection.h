#pragma once
// One client connection, served on its own thread from the handshake to the end: PRELOGIN (and TLS as it decides),
// LOGIN7 (with the GSS-API exchange of a Windows login), then SQL batches through an engine session, RPC and transaction requests, and attentions. Bad input ends
// this connection and nothing else.

#include "engine/engine.h"
#include "tds/encryption.h"
#include "tds/journal.h"
#include "tds/tls_context.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace standin::tds {

// What the server does with a client's LOGIN7, for tests of clients facing a broken server: answer it, close the
// connection at once, or never answer.
enum class LoginFault { None, Close, Silent };

struct EncryptionSettings {
  const TlsContext* tls = nullptr;  // none: the server has no TLS, whatever the mode says
  EncryptionMode mode = EncryptionMode::Available;
  bool strict = false;  // a connection whose first byte starts a TLS ClientHello is TDS 8.0
};

// Windows logins over Kerberos. Without a keytab the server refuses every one, as SQL Server refuses a login of a
// domain it does not trust.
struct WindowsLogins {
  std::filesystem::path keytab;       // the keys of MSSQLSvc/HOST:PORT@REALM; empty: none
  std::filesystem::path replayCache;  // in the state folder
  std::string domain;                 // the domain of the logins; empty: the first label of the realm
  std::optional<std::string> instance;  // a named instance's name, which its service principals may name
};

struct ClientContext {
  Server& server;
  Journal& journal;
  int stopFd;  // readable once the server stops: idle connections then end
  // The packet size announced to every client; 0: the size the client asks for. FreeTDS never asks for less than
  // 4096, so small packets can only be had this way.
  size_t packetSize = 0;
  LoginFault loginFault = LoginFault::None;
  // For tests of clients whose server goes away while a batch runs: the batch of each connection, counted from 1,
  // at which the server ends the connection cleanly instead of running it (a TLS close_notify where TLS protects
  // the session, then the close); 0: none.
  int closeAtBatch = 0;
  EncryptionSettings encryption = {};
  WindowsLogins windowsLogins = {};
};

// Serves the connection on fd until the client leaves, breaks the protocol, or the server stops; the caller closes
// fd. loggedIn is called once the login is acknowledged. The login must be done within a few seconds of the
// connection's start, so that connections which never finish one do not hold the server's room for long.
// Never throws.
void serveClient(int fd, int number, const ClientContext& context, const std::function<void()>& loggedIn = {});

}  // namespace standin::tds
