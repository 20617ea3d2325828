#pragma once
// The server's side of a Windows login: a GSS-API security context accepted through MIT Kerberos with the keys of
// the server's keytab, for Kerberos alone or inside SPNEGO, leg by leg as the client's tokens come in. Only GSS-API's
// own words about a refusal leave this class: never a token, never a key.

#include "kerberos/principal.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace standin::kerberos {

struct AcceptorSettings {
  std::filesystem::path keytab;       // the service principal's keys, MSSQLSvc/HOST:PORT@REALM
  std::filesystem::path replayCache;  // the authenticators already accepted, so that none is accepted twice
  // The names a ticket must be for (isServerPrincipal): the keytab of a service account may hold the keys of
  // other services too (HTTP/HOST, host/HOST), whose tickets log no one in here.
  uint16_t port = 0;                    // the TCP port the client came in on
  std::optional<std::string> instance;  // a named instance's name; none: the default instance
};

struct Leg {
  enum class Outcome { Continue, Complete, Refused };
  Outcome outcome = Outcome::Refused;
  std::vector<uint8_t> reply;  // the token for the client, when the mechanism has one for it
  Principal client;            // Complete: who the client proved to be
  Principal service;           // Complete: the principal whose key its ticket was sealed with
  std::string reason;          // Refused: what GSS-API says of it, for the server's log
};

// At the start: the keytab can be read. Its keys are taken at each login, so it may still be empty. Throws
// std::runtime_error naming the file.
void checkKeytab(const std::filesystem::path& keytab);

class SecurityContext {
 public:
  // Takes the keytab's keys afresh, so that a keytab renewed while the server runs serves the next login. A keytab
  // that cannot be used makes every leg a refusal that says why, and so does a ticket for a principal of the
  // keytab that is not this server's.
  explicit SecurityContext(const AcceptorSettings& settings);
  ~SecurityContext();
  SecurityContext(const SecurityContext&) = delete;
  SecurityContext& operator=(const SecurityContext&) = delete;

  // One client token; after Complete or Refused the context takes no more.
  Leg accept(std::span<const uint8_t> token);

 private:
  Leg refused(const std::string& reason);

  uint16_t port_;
  std::optional<std::string> instance_;
  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::string unusable_;  // why the keytab gave no credential; empty when it did
  bool finished_ = false;
};

}  // namespace standin::kerberos
