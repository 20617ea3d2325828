#pragma once
// DBCC SHRINKFILE in the current database, and the stand-in's own DBCC STANDIN_GROWLOG (database, pages), which
// writes that many pages to a database's log as its activity would.

#include <optional>

#include "engine/execution/statement_context.h"

namespace standin {

// The count of SHRINKFILE's result row for the statement's DONE.
std::optional<int64_t> dbcc(const DbccS& statement, const StatementContext& context);

}  // namespace standin
