#pragma once
// What this machine's Kerberos says of a Windows login (Integrated Security) to a server, asked as the ODBC driver
// asks it: the caller's ticket cache (KRB5CCNAME, or the keys of a client keytab, KRB5_CLIENT_KTNAME), then a ticket
// for the server's principal MSSQLSvc/HOST:PORT. When its Kerberos step fails, FreeTDS says only that the connection
// failed, so the layer asks again itself to tell the user why. No password and no key passes through here.

#include "dataaccess/odbc_translation.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dataaccess {

struct KerberosFinding {
  enum class Kind { Usable, NoTicket, TicketExpired, UnknownService, Failed };
  Kind kind = Kind::Usable;
  std::u16string client = {};   // the principal of the ticket, "alice@QUORVEL.TEST"; empty without one
  std::u16string service = {};  // the service principal asked for, with its realm; empty when its port is not known
  std::u16string detail = {};   // Failed: what Kerberos said
  std::u16string realm = {};    // the realm the server's name implies (impliedRealm), empty when it implies none
  bool operator==(const KerberosFinding&) const = default;
};

// MSSQLSvc/HOST:PORT as FreeTDS asks for it: the host as written, unless it has no dot and the name the resolver
// gives for it (canonicalName, empty when none) has one.
std::u16string servicePrincipalName(std::u16string_view host, std::u16string_view canonicalName, int port);

// The port the service principal names: the data link's, 1433 for the default instance; 0 when a named instance
// leaves it to the SQL Server Browser.
int servicePort(const ServerAddress& address);

// The realm that a host's DNS domain stands for by Kerberos's convention ("sql01.quorvel.test" → "QUORVEL.TEST");
// empty for a name without a domain and for an address.
std::u16string impliedRealm(std::u16string_view host);

// What a status of GSS-API's (major) with the Kerberos code under it (minor) means for the user.
KerberosFinding::Kind kerberosFindingKind(uint32_t major, uint32_t minor);

// Looks at the ticket cache and, when the port is known, asks the KDC for a ticket to the server.
KerberosFinding examineKerberos(const ServerAddress& address);

}  // namespace dataaccess
