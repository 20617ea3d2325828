#pragma once
// Kerberos principals as GSS-API names them ("alice@QUORVEL.TEST"), and the Windows login each stands for: the
// user alice of the realm QUORVEL.TEST is the login QUORVEL\alice, as an Active Directory domain names its users.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin::kerberos {

struct Principal {
  std::string name;   // the part before the realm, with any instance ("MSSQLSvc/host:1433"), unescaped
  std::string realm;  // empty when the text names none
  bool operator==(const Principal&) const = default;
};

// Splits at the last "@" that no backslash escapes; a backslash before any character stands for that character.
Principal parsePrincipal(std::string_view text);

// The NetBIOS-style domain of a realm: its first label ("QUORVEL.TEST" → "QUORVEL").
std::string domainOfRealm(std::string_view realm);

// The Windows login of a client that the service's own realm authenticated: DOMAIN\user, DOMAIN being domain when
// given, else the realm's first label. Nothing for a client of another realm, whose domain this server does not
// trust, and for one whose name is empty.
std::optional<std::string> windowsLoginName(const Principal& client, const Principal& service,
                                            const std::string& domain);

// Whether a ticket's service is this server under a name SQL Server registers for its service account:
// MSSQLSvc/HOST:PORT for the TCP port the client came in on, and MSSQLSvc/HOST:INSTANCE for a named instance or
// MSSQLSvc/HOST for the default one, the names of protocols without a port. HOST is any name of the machine, which
// the server cannot know. The service class and the instance compare as Active Directory and SQL Server compare
// them, without regard to case; the port as written by SQL Server, in decimal without leading zeros.
bool isServerPrincipal(const Principal& service, uint16_t port, const std::optional<std::string>& instance);

}  // namespace standin::kerberos
