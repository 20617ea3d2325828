#pragma once
// The views of availability groups: sys.availability_groups, sys.availability_replicas,
// sys.dm_hadr_availability_replica_states and sys.dm_hadr_database_replica_states, as this server's side of each
// group shows them. No replica ever connects to another here, so the states are those of replicas that are
// disconnected: NOT SYNCHRONIZING, NOT_HEALTHY.

#include "engine/catalog/views.h"

namespace standin {

// serverName: @@SERVERNAME, which tells the local replica.
RowSet availabilityGroupRows(const Catalog& catalog);
RowSet availabilityReplicaRows(const Catalog& catalog);
RowSet replicaStateRows(const Catalog& catalog, const std::string& serverName);
RowSet databaseReplicaStateRows(const Catalog& catalog, const std::string& serverName);

// sys.databases.replica_id and group_database_id: the local replica's and the database's in its group; NULL
// outside a group. The GUIDs go as text: this server has no uniqueidentifier type.
Datum localReplicaId(const Catalog& catalog, const Database& db, const std::string& serverName);
Datum groupDatabaseId(const Catalog& catalog, const Database& db);

}  // namespace standin
