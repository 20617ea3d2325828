#include "windows_login_server.h"

#include "odbc_client.h"
#include "tsql_quoting.h"

namespace testsupport {

WindowsLoginServer::WindowsLoginServer(StandinOptions options, RealmOptions realm)
    : realm_(std::move(realm)), keytab_(realm_.folder() / "standin.keytab") {
  KerberosRealm::writeEmptyKeytab(keytab_);
  options.extraArguments.insert(options.extraArguments.end(), {"--keytab", keytab_.string()});
  server_ = std::make_unique<StandinServer>(std::move(options));
  realm_.addSqlService(server_->port(), keytab_);
}

std::string WindowsLoginServer::servicePrincipal() const {
  return "MSSQLSvc/127.0.0.1:" + std::to_string(server_->port());
}

void WindowsLoginServer::createWindowsLogin(const std::string& login, bool sysadmin) {
  OdbcClient sa(server_->odbcConnectionString());
  sa.run("create login " + bracketed(login) + " from windows");
  if (sysadmin) sa.run("alter server role sysadmin add member " + bracketed(login));
}

std::string WindowsLoginServer::integratedConnectionString() const {
  return "Driver=FreeTDS;Server=127.0.0.1;Port=" + std::to_string(server_->port()) +
         ";TDS_Version=7.4;Trusted_Connection=Yes;";
}

}  // namespace testsupport
