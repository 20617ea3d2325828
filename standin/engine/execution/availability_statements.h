#pragma once
// Availability groups without a cluster: CREATE AVAILABILITY GROUP on the primary, ALTER AVAILABILITY GROUP …
// JOIN on a secondary, and ALTER DATABASE … SET HADR AVAILABILITY GROUP there for a database restored WITH
// NORECOVERY. Each server keeps its own side: nothing flows between them.

#include "engine/execution/statement_context.h"

namespace standin {

void createAvailabilityGroup(const CreateAvailabilityGroupS& statement, const StatementContext& context);
void joinAvailabilityGroup(const AlterAvailabilityGroupS& statement, const StatementContext& context);
// Under the catalog's lock, the database found.
void joinDatabaseToGroup(Database& db, const std::string& group, const StatementContext& context);

}  // namespace standin
