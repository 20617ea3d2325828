#include "dataaccess/driver_connect.h"

#include "dataaccess/connect_diagnosis.h"
#include "dataaccess/error.h"
#include "dataaccess/messages.h"
#include "dataaccess/odbc_handles.h"
#include "dataaccess/private_freetds_conf.h"
#include "dataaccess/session_encryption.h"
#include "text/wipe.h"

#include <optional>

namespace dataaccess {
namespace {

SQLRETURN driverConnect(SQLHDBC connection, std::u16string_view text) {
  SQLSMALLINT outLength = 0;
  return SQLDriverConnectW(connection, nullptr, odbcText(text), SQLSMALLINT(text.size()), nullptr, 0, &outLength,
                           SQL_DRIVER_NOPROMPT);
}

}  // namespace

ConnectionSockets connectDriver(SQLHDBC connection, const OdbcConnectTarget& target) {
  const SocketSnapshot before;
  SQLRETURN rc = SQL_ERROR;
  if (target.encryption && target.encryption->checkCertificate) {
    // Written for this call alone and removed when it returns; a connection made again writes it again.
    const PrivateFreeTdsConf conf(target.encryption->address);
    std::u16string text = target.connectionString + u"Servername=" + conf.sectionName() + u';';
    const text::WipeOnExit wipeText(text);
    const FreeTdsConfInUse named(conf);
    rc = driverConnect(connection, text);
  } else {
    const FreeTdsConfUnchanged steady;
    rc = driverConnect(connection, target.connectionString);
  }
  if (SQL_SUCCEEDED(rc)) {
    ConnectionSockets sockets(before);
    if (target.encryption) {
      // The question about the session is the connection's first batch, which a server may end as it may end any.
      std::optional<BatchWatch> watch(std::in_place, sockets);
      try {
        requireEncryptedSession(connection, target);
      } catch (const Error&) {
        if (!watch->serverClosed()) throw;
      }
      const bool closed = watch->serverClosed();
      watch.reset();
      if (closed) {
        SQLDisconnect(connection);
        throw Error(messages::closedByServerAtLogin(target.server));
      }
    }
    return sockets;
  }

  const FreeTdsConfUnchanged steady;
  throw diagnosedConnectError(diagnostics(SQL_HANDLE_DBC, connection), target);
}

}  // namespace dataaccess
