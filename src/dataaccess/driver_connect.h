#pragma once
// Making the ODBC connection a target describes, with what FreeTDS needs around the call, and wording its failure.

#include "dataaccess/connection_watch.h"
#include "dataaccess/odbc_handles.h"
#include "dataaccess/odbc_translation.h"

namespace dataaccess {

// Connects the connection handle, whose login time-out is set, or throws Error in the user's words. The sockets
// the connection was made on, for watching its batches.
ConnectionSockets connectDriver(SQLHDBC connection, const OdbcConnectTarget& target);

}  // namespace dataaccess
