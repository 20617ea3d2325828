#pragma once
// The statements that make, change and drop databases: CREATE DATABASE, ALTER DATABASE (recovery model, state,
// log files) and DROP DATABASE.

#include "engine/execution/statement_context.h"

namespace standin {

void createDatabase(const CreateDatabaseS& statement, const StatementContext& context);
void alterDatabase(const AlterDatabaseS& statement, const StatementContext& context);
void dropDatabase(const DropDatabaseS& statement, const StatementContext& context);

}  // namespace standin
