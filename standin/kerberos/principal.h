#pragma once
// Kerberos principals as GSS-API names them ("alice@QUORVEL.TEST"), and the Windows login each stands for: the
// user alice of the realm QUORVEL.TEST is the login QUORVEL\alice, as an Active Directory domain names its users.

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

}  // namespace standin::kerberos
