#pragma once
// The statements of variables and of the session: SELECT, DECLARE, SET, PRINT, RAISERROR, USE and WAITFOR.

#include <optional>

#include "engine/execution/statement_context.h"

namespace standin {

// The rows go to the client, or to variables for SELECT @v = …; the count for the statement's DONE.
std::optional<int64_t> selectStatement(const SelectS& s, const StatementContext& c);
void declare(const DeclareS& s, const StatementContext& c);
void setVariable(const SetVariableS& s, const StatementContext& c);
void setOption(const SetOptionS& s, const StatementContext& c);
void print(const PrintS& s, const StatementContext& c);
void raiserror(const RaiserrorS& s, const StatementContext& c);
void use(const UseS& s, const StatementContext& c);
void waitfor(const WaitforS& s, const StatementContext& c);

}  // namespace standin
