#pragma once
// Why FreeTDS refused a connection that asked for encryption. FreeTDS reports a server without encryption, an
// untrusted certificate and a certificate for another name with the same generic records, so the layer asks the
// server itself, on a connection of its own that sends no login and no password: a PRELOGIN that asks for
// encryption and, when the server offers it and the certificate was to be checked, the TLS handshake inside
// PRELOGIN packets, whose certificate is checked against the system's trust store and the host name. The probe
// decides nothing: it only finds the words for the refusal FreeTDS already made.

#include "dataaccess/odbc_translation.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dataaccess {

struct ProbeFinding {
  enum class Kind {
    NoEncryption,          // the server answered that it has no encryption
    UntrustedCertificate,  // subject, issuer, reason
    HostNameMismatch,      // host, names
  };
  Kind kind;
  std::u16string subject = {};
  std::u16string issuer = {};
  std::u16string reason = {};               // OpenSSL's words for why the chain is not trusted
  std::u16string host = {};                 // the name connected to
  std::vector<std::u16string> names = {};  // those the certificate holds
  bool operator==(const ProbeFinding&) const = default;
};

// No value when the probe found nothing that explains the refusal, could not reach the server within the time
// given, or does not know the port (a named instance without one: the caller asks the SQL Server Browser for it).
std::optional<ProbeFinding> probeEncryption(const FreeTdsEncryption& encryption, std::chrono::milliseconds within);

// The ENCRYPTION option of a PRELOGIN answer's payload; no value when the payload does not hold it whole.
std::optional<std::uint8_t> preloginEncryption(std::string_view payload);

// A text of a server's certificate as a message shows it: every control character (C0, DEL, C1) written as "\XX" in
// hexadecimal, the form OpenSSL gives those of the subject (RFC 2253), so that a certificate cannot move the cursor
// or rewrite the screen of the terminal that shows the message.
std::u16string escapedCertificateText(std::u16string_view text);

}  // namespace dataaccess
