#pragma once
// What a failed connection attempt tells the user: the server's own refusal as it stands, or, when the driver never
// got as far as a login the server answered, the layer's own text naming the server, with the driver's detail
// where it adds something ("Unknown host machine name", a time-out), not FreeTDS's generic words.

#include "dataaccess/encryption_probe.h"
#include "dataaccess/error.h"
#include "dataaccess/kerberos_check.h"
#include "dataaccess/odbc_handles.h"

#include <string>
#include <string_view>
#include <vector>

namespace dataaccess {

// records: the connection handle's diagnostics after the connect call failed. server: the server as the data link
// names it (its Data Source), empty when unknown; loginTimeoutSeconds: the time-out the attempt ran under;
// finding: what the server showed the layer's own probe, which words the refusal when there is one;
// silentBrowser: the named instance for which the SQL Server Browser of its host gave no port, when the server
// could not be reached; kerberos: for a Windows login, what this machine's Kerberos says, which words a failure the
// driver gives no reason for and a refusal of the server's.
Error connectError(const std::vector<DiagRecord>& records, std::u16string_view server, int loginTimeoutSeconds,
                   const std::optional<ProbeFinding>& finding = std::nullopt,
                   const std::optional<ServerAddress>& silentBrowser = std::nullopt,
                   const std::optional<KerberosFinding>& kerberos = std::nullopt);

// Whether the records say that no connection to the server could be made (the driver's words for a host it could
// not find or reach, or a port where nothing answered), rather than a login the server refused or did not answer.
bool couldNotReach(const std::vector<DiagRecord>& records);

// Whether a failed Windows login's records are worth a look at Kerberos: the driver gave no reason, or the server
// refused the login (18456, 18452).
bool asksAboutKerberos(const std::vector<DiagRecord>& records);

// Whether the records are only FreeTDS's words for a connection it ended itself after reaching the server, which
// is how it reports a server without encryption and a certificate it does not accept alike.
bool givesNoReason(const std::vector<DiagRecord>& records);

}  // namespace dataaccess
