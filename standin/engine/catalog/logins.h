#pragma once
// Windows logins beside the SQL logins, the numbers SQL Server gives its principals, and the views of them:
// sys.server_principals (logins and server roles), sys.sql_logins and sys.server_role_members.

#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/catalog/views.h"

namespace standin {

// DOMAIN\user: one backslash with a name on either side.
bool isWindowsLoginName(const std::string& name);

Login makeWindowsLogin(const std::string& name);

// The Windows login of that name, compared without regard to case whatever the collation, since Windows names
// its accounts so; null when there is none (or only a SQL login of that name).
const Login* findWindowsLogin(const Catalog& catalog, const std::string& name);

// Gives a principal id, a SID and dates to each login that has none yet (a new one, or one of a state written
// before logins kept them), at now; the logins it changed. sa is principal 1 with SID 0x01, as on SQL Server.
std::vector<Login*> numberLogins(std::vector<Login>& logins, int64_t now);

// The server roles this server knows, as sys.server_principals shows them: public, sysadmin and dbcreator.
struct ServerRole {
  const char* name;
  int principalId;
};
const std::vector<ServerRole>& serverRoles();

// sys.server_principals: the logins given, in the catalog's order, then the server roles.
RowSet serverPrincipalRows(const std::vector<const Login*>& logins);
// sys.sql_logins: the SQL logins among those given.
RowSet sqlLoginRows(const std::vector<const Login*>& logins);
// sys.server_role_members: one row for each role that each login given is a member of (public has no rows, as
// every login is in it).
RowSet serverRoleMemberRows(const std::vector<const Login*>& logins);

}  // namespace standin
