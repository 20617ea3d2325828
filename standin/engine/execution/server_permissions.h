#pragma once
// GRANT of a server permission. VIEW SERVER STATE is the one this server knows: it opens
// sys.dm_exec_connections and every session's row of sys.dm_exec_sessions.

#include "engine/execution/statement_context.h"

namespace standin {

void grantServerPermission(const GrantServerPermissionS& statement, const StatementContext& context);

}  // namespace standin
