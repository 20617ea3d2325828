#pragma once
// A stand-in that takes Windows logins of a realm of the test's own: the realm's KDC, the stand-in started with a
// keytab, and its service principal MSSQLSvc/127.0.0.1:PORT made once the port is known and put into that keytab,
// which the stand-in reads at each login.

#include "kerberos_realm.h"
#include "standin_server.h"

#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

class WindowsLoginServer {
 public:
  // options: the stand-in's, to which --keytab is added.
  explicit WindowsLoginServer(StandinOptions options = {}, RealmOptions realm = {});

  KerberosRealm& realm() { return realm_; }
  StandinServer& server() { return *server_; }
  const std::filesystem::path& keytab() const { return keytab_; }
  // MSSQLSvc/127.0.0.1:PORT, without the realm.
  std::string servicePrincipal() const;

  // CREATE LOGIN [login] FROM WINDOWS, and sysadmin when asked, through sa.
  void createWindowsLogin(const std::string& login, bool sysadmin = false);

  // "Driver=FreeTDS;Server=127.0.0.1;Port=…;TDS_Version=7.4;Trusted_Connection=Yes;": the caller's ticket.
  std::string integratedConnectionString() const;

 private:
  KerberosRealm realm_;
  std::filesystem::path keytab_;
  std::unique_ptr<StandinServer> server_;
};

}  // namespace testsupport
