#pragma once
// What a failed connection attempt tells the user: the server's own refusal as it stands, or, when the driver never
// got as far as a login the server answered, the layer's own text naming the server, with the driver's detail
// where it adds something ("Unknown host machine name", a time-out), not FreeTDS's generic words.

#include "dataaccess/error.h"
#include "dataaccess/odbc_handles.h"

#include <QString>

#include <vector>

namespace dataaccess {

// records: the connection handle's diagnostics after the connect call failed. server: the server as the data link
// names it (its Data Source), empty when unknown; loginTimeoutSeconds: the time-out the attempt ran under.
Error connectError(const std::vector<DiagRecord>& records, const QString& server, int loginTimeoutSeconds);

}  // namespace dataaccess
