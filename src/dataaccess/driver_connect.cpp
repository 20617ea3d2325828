#include "dataaccess/driver_connect.h"

#include "dataaccess/connect_error.h"
#include "dataaccess/encryption_probe.h"
#include "dataaccess/odbc_handles.h"
#include "dataaccess/private_freetds_conf.h"
#include "dataaccess/sql_browser.h"

namespace dataaccess {
namespace {

SQLRETURN driverConnect(SQLHDBC connection, const QString& text) {
  SQLSMALLINT outLength = 0;
  return SQLDriverConnectW(connection, nullptr, odbcText(text), SQLSMALLINT(text.size()), nullptr, 0, &outLength,
                           SQL_DRIVER_NOPROMPT);
}

// The driver has waited for the browser already (FreeTDS: 16 tries a second apart); asking it again only tells
// a browser that gives no port from a port that did not answer.
constexpr auto BrowserRecheck = std::chrono::milliseconds(1500);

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
    const FreeTdsConfUnchanged steady;
    rc = driverConnect(connection, target.connectionString);
  }
  if (SQL_SUCCEEDED(rc)) return;

  const FreeTdsConfUnchanged steady;

  const auto records = diagnostics(SQL_HANDLE_DBC, connection);
  const bool probe = target.encryption && givesNoReason(records);
  const bool unreached = couldNotReach(records);
  // The driver asked the browser itself, but says the same few words whether the browser gave no port or the port
  // it gave did not answer; and the probe needs the port. So the browser is asked again, once, when either counts.
  std::optional<quint16> browsedPort;
  if (target.browsedInstance && (probe || unreached)) {
    browsedPort = askInstancePort(target.browsedInstance->host, target.browsedInstance->instance, BrowserRecheck);
  }
  std::optional<ProbeFinding> finding;
  if (probe) {
    FreeTdsEncryption probed = *target.encryption;
    if (browsedPort) probed.address.port = QString::number(*browsedPort);
    finding = probeEncryption(probed, probeTime(target.loginTimeoutSeconds));
  }
  const bool browserSilent = target.browsedInstance && unreached && !browsedPort;
  std::optional<KerberosFinding> kerberos;
  if (target.windowsLogin && !finding && asksAboutKerberos(records)) kerberos = examineKerberos(*target.windowsLogin);
  throw connectError(records, target.server, target.loginTimeoutSeconds, finding,
                     browserSilent ? target.browsedInstance : std::nullopt, kerberos);
}

}  // namespace dataaccess
