#pragma once
// Server-side cursors: DECLARE CURSOR, OPEN, CLOSE, DEALLOCATE and FETCH. GLOBAL cursors belong to the connection,
// LOCAL ones to the batch that declares them; their rows are fixed when they are opened.

#include "engine/execution/statement_context.h"

namespace standin {

void declareCursor(const DeclareCursorS& statement, const StatementContext& context);
void cursorStatement(const CursorS& statement, const StatementContext& context);  // OPEN, CLOSE, DEALLOCATE
void fetch(const FetchS& statement, const StatementContext& context);

}  // namespace standin
