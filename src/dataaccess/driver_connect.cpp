#include "dataaccess/driver_connect.h"

#include "dataaccess/connect_error.h"
#include "dataaccess/encryption_probe.h"
#include "dataaccess/odbc_handles.h"
#include "dataaccess/private_freetds_conf.h"

namespace dataaccess {
namespace {

SQLRETURN driverConnect(SQLHDBC connection, const QString& text) {
  SQLSMALLINT outLength = 0;
  return SQLDriverConnectW(connection, nullptr, odbcText(text), SQLSMALLINT(text.size()), nullptr, 0, &outLength,
                           SQL_DRIVER_NOPROMPT);
}

// The probe gets the time the login had; one with none gets the default.
std::chrono::milliseconds probeTime(int loginTimeoutSeconds) {
  return std::chrono::seconds(loginTimeoutSeconds > 0 ? loginTimeoutSeconds : 15);
}

}  // namespace

void connectDriver(SQLHDBC connection, const OdbcConnectTarget& target) {
  SQLRETURN rc = SQL_ERROR;
  if (target.encryption && target.encryption->checkCertificate) {
    // Written for this call alone and removed when it returns; a connection made again writes it again.
    const PrivateFreeTdsConf conf(target.encryption->address);
    const QString text = target.connectionString + QStringLiteral("Servername=") + conf.sectionName() + u';';
    const FreeTdsConfInUse named(conf);
    rc = driverConnect(connection, text);
  } else {
    rc = driverConnect(connection, target.connectionString);
  }
  if (SQL_SUCCEEDED(rc)) return;

  const auto records = diagnostics(SQL_HANDLE_DBC, connection);
  std::optional<ProbeFinding> finding;
  if (target.encryption && givesNoReason(records)) {
    finding = probeEncryption(*target.encryption, probeTime(target.loginTimeoutSeconds));
  }
  std::optional<KerberosFinding> kerberos;
  if (target.windowsLogin && !finding && asksAboutKerberos(records)) kerberos = examineKerberos(*target.windowsLogin);
  throw connectError(records, target.server, target.loginTimeoutSeconds, finding, kerberos);
}

}  // namespace dataaccess
