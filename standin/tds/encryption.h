#pragma once
// How a connection is protected, chosen from the client's PRELOGIN ENCRYPTION value and the server's
// configuration, as SQL Server chooses it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace standin::tds {

// The values of the PRELOGIN ENCRYPTION option, both directions.
namespace encrypt {
constexpr uint8_t Off = 0x00;           // encryption available but off: only the login travels inside TLS
constexpr uint8_t On = 0x01;            // the whole connection inside TLS
constexpr uint8_t NotSupported = 0x02;  // no TLS at all
constexpr uint8_t Required = 0x03;      // as On, from a side that refuses anything less
constexpr uint8_t ClientCertificate = 0x80;  // a flag a client may add; this server does not ask for certificates
}  // namespace encrypt

// How the server is configured.
enum class EncryptionMode {
  Available,    // the default: TLS when the client wants it, the login inside TLS when it does not object
  Forced,       // "Force Encryption": every connection inside TLS, a client without TLS refused
  Unavailable,  // a server without TLS: every client told encryption is not supported
};

// What travels inside TLS.
enum class Protection {
  None,    // nothing
  Login,   // the client's LOGIN7 packet only; both sides drop TLS after it
  Full,    // everything after the PRELOGIN exchange
  Strict,  // everything from the first byte (TDS 8.0: TLS before PRELOGIN)
};

struct EncryptionAnswer {
  uint8_t value;          // the server's ENCRYPTION option
  Protection protection;  // what the connection does after the PRELOGIN reply
  bool close = false;     // the server ends the connection after the reply (a client without TLS, TLS forced)
};

// The server's answer to the client's ENCRYPTION value; a PRELOGIN without the option is answered as one saying
// NOT_SUP: a client that does not name encryption cannot be expecting a TLS handshake. Throws ProtocolError for a
// value the protocol does not define.
EncryptionAnswer answerEncryption(EncryptionMode mode, std::optional<uint8_t> client);

// "none", "login", "full" or "strict", as the journal writes it.
std::string_view protectionName(Protection protection);

}  // namespace standin::tds
