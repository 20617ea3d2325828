#include "engine/execution/server_permissions.h"

#include "engine/catalog/logins.h"
#include "engine/core/messages.h"
#include "engine/core/sql_error.h"

namespace standin {

void grantServerPermission(const GrantServerPermissionS& statement, const StatementContext& context) {
  if (statement.permission != "VIEW SERVER STATE") raise(message(messages::NotSupported, {"GRANT " + statement.permission}));
  auto guard = context.instance.lock();
  // Only sysadmin grants here: no login holds a server permission WITH GRANT OPTION.
  if (!context.rights().isSysadmin()) raise(message(messages::GrantorLacksPermission));
  const Login* login = context.instance.catalog().findLogin(statement.login);
  if (!login) raise(message(messages::PrincipalMissing, {"find", "login", statement.login}));
  context.instance.grantViewServerState(login->name);
  context.session.values.rowCount = 0;
}

}  // namespace standin
