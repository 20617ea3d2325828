#pragma once
// The statements that make, change and drop databases: CREATE DATABASE, ALTER DATABASE (recovery model, state,
// log files) and DROP DATABASE.

#include "engine/execution/statement_context.h"

namespace standin {

void createDatabase(const CreateDatabaseS& s, const StatementContext& c);
void alterDatabase(const AlterDatabaseS& s, const StatementContext& c);
void dropDatabase(const DropDatabaseS& s, const StatementContext& c);

}  // namespace standin
