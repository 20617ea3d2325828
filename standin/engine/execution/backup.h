#pragma once
// BACKUP DATABASE and BACKUP LOG: SQL Server's refusals, a real file under the server's disks, the history in
// msdb and the log chain.

#include "engine/execution/statement_context.h"

namespace standin {

void backup(const BackupS& s, const StatementContext& c);

}  // namespace standin
