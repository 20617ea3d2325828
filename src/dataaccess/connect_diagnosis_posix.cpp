#include "dataaccess/connect_diagnosis.h"

#include "dataaccess/connect_error.h"
#include "dataaccess/encryption_probe.h"
#include "dataaccess/kerberos_check.h"
#include "dataaccess/sql_browser.h"
#include "text/strings.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace dataaccess {
namespace {

// The driver has waited for the browser already (FreeTDS: 16 tries a second apart); asking it again only tells
// a browser that gives no port from a port that did not answer.
constexpr auto BrowserRecheck = std::chrono::milliseconds(1500);

// The probe gets the time the login had; one with none gets the default.
std::chrono::milliseconds probeTime(int loginTimeoutSeconds) {
  return std::chrono::seconds(loginTimeoutSeconds > 0 ? loginTimeoutSeconds : 15);
}

}  // namespace

Error diagnosedConnectError(const std::vector<DiagRecord>& records, const OdbcConnectTarget& target) {
  const bool probe = target.encryption && givesNoReason(records);
  const bool unreached = couldNotReach(records);
  // The driver asked the browser itself, but says the same few words whether the browser gave no port or the port
  // it gave did not answer; and the probe needs the port. So the browser is asked again, once, when either counts.
  std::optional<std::uint16_t> browsedPort;
  if (target.browsedInstance && (probe || unreached)) {
    browsedPort = askInstancePort(target.browsedInstance->host, target.browsedInstance->instance, BrowserRecheck);
  }
  std::optional<ProbeFinding> finding;
  if (probe) {
    FreeTdsEncryption probed = *target.encryption;
    if (browsedPort) probed.address.port = text::number(*browsedPort);
    finding = probeEncryption(probed, probeTime(target.loginTimeoutSeconds));
  }
  const bool browserSilent = target.browsedInstance && unreached && !browsedPort;
  std::optional<KerberosFinding> kerberos;
  if (target.windowsLogin && !finding && asksAboutKerberos(records)) kerberos = examineKerberos(*target.windowsLogin);
  return connectError(records, target.server, target.loginTimeoutSeconds, finding,
                      browserSilent ? target.browsedInstance : std::nullopt, kerberos);
}

}  // namespace dataaccess
