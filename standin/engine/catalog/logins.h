#pragma once
// Windows logins beside the SQL logins, and sys.server_principals, which shows both kinds.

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

// sys.server_principals: one row per login given, in the catalog's order.
RowSet serverPrincipalRows(const std::vector<const Login*>& logins);

}  // namespace standin
