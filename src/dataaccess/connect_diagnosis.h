#pragma once
// The words for a connection attempt the driver refused. Where FreeTDS is the driver it often gives none of its
// own ("Adaptive Server connection failed" alike for a server without encryption, an untrusted certificate, a
// silent SQL Server Browser and a Kerberos failure), so on Linux the layer asks the server, its browser and this
// machine's Kerberos itself before it words the refusal. On Windows the system's drivers word their own TLS,
// browser and SSPI errors, and the refusal is worded from the driver's records alone.

#include "dataaccess/error.h"
#include "dataaccess/odbc_handles.h"
#include "dataaccess/odbc_translation.h"

#include <vector>

namespace dataaccess {

// records: the connection handle's diagnostics after the connect call for target failed.
Error diagnosedConnectError(const std::vector<DiagRecord>& records, const OdbcConnectTarget& target);

}  // namespace dataaccess
