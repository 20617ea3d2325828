#pragma once
// The statements of variables and of the session: SELECT, DECLARE, SET, PRINT, RAISERROR, USE and WAITFOR.

#include <optional>

#include "engine/execution/statement_context.h"

namespace standin {

// The rows go to the client, or to variables for SELECT @v = …; the count for the statement's DONE.
std::optional<int64_t> selectStatement(const SelectS& statement, const StatementContext& context);
void declare(const DeclareS& statement, const StatementContext& context);
void setVariable(const SetVariableS& statement, const StatementContext& context);
void setOption(const SetOptionS& statement, const StatementContext& context);
void print(const PrintS& statement, const StatementContext& context);
void raiserror(const RaiserrorS& statement, const StatementContext& context);
void use(const UseS& statement, const StatementContext& context);
void waitfor(const WaitforS& statement, const StatementContext& context);

}  // namespace standin
