#pragma once
// A Kerberos realm of a test's own: an MIT KDC (krb5kdc) on a free loopback port, with its database, its
// configuration, the keytabs and the ticket cache in a temporary folder, stopped and removed when the object goes.
// While it lives, KRB5_CONFIG, KRB5_KDC_PROFILE and KRB5CCNAME of the process point into that folder (and are put
// back after), so that this process, the drivers it loads and the programs it starts use this realm and never the
// machine's own Kerberos configuration.

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct RealmOptions {
  std::string name = "QUORVEL.TEST";
  // Written into the realm's krb5.conf: how far apart the clocks of a ticket's holder and its service may be.
  std::chrono::seconds clockSkew = std::chrono::seconds(300);
};

class KerberosRealm {
 public:
  // Whether the MIT KDC and its tools are installed (scripts/setup installs them).
  static bool available();

  // Creates the database and starts the KDC. Throws std::runtime_error with the tools' own words.
  explicit KerberosRealm(RealmOptions options = {});
  ~KerberosRealm();
  KerberosRealm(const KerberosRealm&) = delete;
  KerberosRealm& operator=(const KerberosRealm&) = delete;

  const std::string& name() const { return options_.name; }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path credentialCache() const { return folder_ / "ccache"; }

  // A principal ("alice", "MSSQLSvc/127.0.0.1:1433") with a random key; its name gets the realm.
  void addPrincipal(const std::string& principal);
  // Appends the principal's current keys to a keytab, made when missing.
  void exportKeys(const std::string& principal, const std::filesystem::path& keytab);
  // Gives the principal a new random key, which tickets sealed with the old one no longer open.
  void rekey(const std::string& principal);
  // A keytab with no key yet, as a server takes at its start before its service principal exists.
  static void writeEmptyKeytab(const std::filesystem::path& keytab);

  // Obtains a ticket for the principal from its keytab into the realm's ticket cache (kinit -k), replacing what the
  // cache held; lifetime: the ticket's, the KDC's longest when not given.
  void obtainTicket(const std::string& principal, const std::filesystem::path& keytab,
                    std::optional<std::chrono::seconds> lifetime = std::nullopt);
  // A user principal with its own keytab in the folder, and its ticket in the cache; returns the keytab.
  std::filesystem::path addUserWithTicket(const std::string& user);
  // Empties the ticket cache (kdestroy).
  void destroyTickets();

  // The service principal of a stand-in listening on 127.0.0.1:port, as FreeTDS asks for it
  // (MSSQLSvc/127.0.0.1:PORT), added and its keys appended to keytab.
  void addSqlService(int port, const std::filesystem::path& keytab);

 private:
  void run(const std::string& program, const std::vector<std::string>& args, const std::string& input = {}) const;
  void kadmin(const std::string& query) const;
  void startKdc();
  void stopKdc();

  RealmOptions options_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::filesystem::path folder_;
  int port_ = 0;
  std::unique_ptr<QProcess> kdc_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};

}  // namespace testsupport
