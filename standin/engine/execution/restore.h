#pragma once
// RESTORE DATABASE and RESTORE LOG from the stand-in's own backup files, with SQL Server's checks of the chain;
// RESTORE VERIFYONLY and RESTORE HEADERONLY.

#include "engine/execution/statement_context.h"

namespace standin {

// The result set of HEADERONLY is a statement's result: its row count.
std::optional<int64_t> restore(const RestoreS& statement, const StatementContext& context);

}  // namespace standin
