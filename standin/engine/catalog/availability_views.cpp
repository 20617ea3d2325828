#include "engine/catalog/availability_views.h"

namespace standin {

namespace {

TypeSpec tiny() { return {SqlType::TinyInt, 0, false}; }
TypeSpec bit() { return {SqlType::Bit, 0, false}; }
Datum s(const std::string& v, int length = 128) { return {v, nvarcharType(length)}; }
Datum guid(const std::string& v) { return {v, nvarcharType(36)}; }
Datum i(int64_t v, TypeSpec t = intType()) { return {v, t}; }
Datum nullText(int length = 60) { return nullOf(nvarcharType(length)); }

bool isLocal(const AvailabilityReplica& r, const AvailabilityGroup& g, const std::string& serverName) {
  return g.localReplica(serverName) == &r;
}

}  // namespace

RowSet availabilityGroupRows(const Catalog& catalog) {
  RowSet r;
  r.columns = {{"group_id", nvarcharType(36)},
               {"name", nvarcharType(128)},
               {"resource_id", nvarcharType(40)},
               {"resource_group_id", nvarcharType(40)},
               {"failure_condition_level", intType()},
               {"health_check_timeout", intType()},
               {"automated_backup_preference", tiny()},
               {"automated_backup_preference_desc", nvarcharType(60)},
               {"cluster_type", tiny()},
               {"cluster_type_desc", nvarcharType(60)},
               {"required_synchronized_secondaries_to_commit", intType()},
               {"is_distributed", bit()},
               {"basic_features", bit()},
               {"dtc_support", bit()},
               {"db_failover", bit()},
               {"is_contained", bit()}};
  // The defaults CREATE AVAILABILITY GROUP gives: failure condition 3, 30 s health checks, backups preferred on a
  // secondary; cluster type NONE is 2.
  for (const auto& g : catalog.availabilityGroups)
    r.rows.push_back({guid(g.groupId), s(g.name), nullText(40), nullText(40), i(3), i(30000), i(2, tiny()),
                      s("secondary", 60), i(2, tiny()), s("none", 60), i(0), i(0, bit()), i(0, bit()), i(0, bit()),
                      i(0, bit()), i(0, bit())});
  return r;
}

RowSet availabilityReplicaRows(const Catalog& catalog) {
  RowSet r;
  r.columns = {{"replica_id", nvarcharType(36)},
               {"group_id", nvarcharType(36)},
               {"replica_server_name", nvarcharType(256)},
               {"endpoint_url", nvarcharType(128)},
               {"availability_mode", tiny()},
               {"availability_mode_desc", nvarcharType(60)},
               {"failover_mode", tiny()},
               {"failover_mode_desc", nvarcharType(60)},
               {"session_timeout", intType()},
               {"primary_role_allow_connections", tiny()},
               {"primary_role_allow_connections_desc", nvarcharType(60)},
               {"secondary_role_allow_connections", tiny()},
               {"secondary_role_allow_connections_desc", nvarcharType(60)},
               {"seeding_mode", tiny()},
               {"seeding_mode_desc", nvarcharType(60)}};
  for (const auto& g : catalog.availabilityGroups)
    for (const auto& p : g.replicas) {
      const bool manualFailover = p.failoverMode == "MANUAL";
      const bool manualSeeding = p.seedingMode == "MANUAL";
      r.rows.push_back({guid(p.replicaId), guid(g.groupId), s(p.server, 256),
                        p.endpointUrl.empty() ? nullText(128) : s(p.endpointUrl), i(p.synchronousCommit, tiny()),
                        s(p.synchronousCommit ? "SYNCHRONOUS_COMMIT" : "ASYNCHRONOUS_COMMIT", 60),
                        i(manualFailover, tiny()), s(manualFailover ? "MANUAL" : "AUTOMATIC", 60), i(10),
                        i(2, tiny()), s("ALL", 60), i(static_cast<int>(p.secondaryAccess), tiny()),
                        s(secondaryAccessName(p.secondaryAccess), 60), i(manualSeeding, tiny()),
                        s(manualSeeding ? "MANUAL" : "AUTOMATIC", 60)});
    }
  return r;
}

// The local replica is ONLINE in its role; every other one is DISCONNECTED, and so is a secondary from its
// primary. The operational state and recovery health are the local replica's alone (NULL for the others).
RowSet replicaStateRows(const Catalog& catalog, const std::string& serverName) {
  RowSet r;
  r.columns = {{"replica_id", nvarcharType(36)},          {"group_id", nvarcharType(36)},
               {"is_local", bit()},                       {"role", tiny()},
               {"role_desc", nvarcharType(60)},           {"operational_state", tiny()},
               {"operational_state_desc", nvarcharType(60)}, {"connected_state", tiny()},
               {"connected_state_desc", nvarcharType(60)},  {"recovery_health", tiny()},
               {"recovery_health_desc", nvarcharType(60)},  {"synchronization_health", tiny()},
               {"synchronization_health_desc", nvarcharType(60)}};
  for (const auto& g : catalog.availabilityGroups)
    for (const auto& p : g.replicas) {
      const bool local = isLocal(p, g, serverName);
      const bool primary = local == g.primary;
      const bool alone = g.replicas.size() == 1 && g.primary;
      r.rows.push_back({guid(p.replicaId), guid(g.groupId), i(local, bit()), i(primary ? 1 : 2, tiny()),
                        s(primary ? "PRIMARY" : "SECONDARY", 60), local ? i(2, tiny()) : nullOf(tiny()),
                        local ? s("ONLINE", 60) : nullText(), i(local && g.primary, tiny()),
                        s(local && g.primary ? "CONNECTED" : "DISCONNECTED", 60), local ? i(1, tiny()) : nullOf(tiny()),
                        local ? s("ONLINE", 60) : nullText(), i(alone ? 2 : 0, tiny()),
                        s(alone ? "HEALTHY" : "NOT_HEALTHY", 60)});
    }
  return r;
}

// One row for each database of each replica this side knows: the primary sees its secondaries' copies as well.
RowSet databaseReplicaStateRows(const Catalog& catalog, const std::string& serverName) {
  RowSet r;
  r.columns = {{"database_id", intType()},
               {"group_id", nvarcharType(36)},
               {"replica_id", nvarcharType(36)},
               {"group_database_id", nvarcharType(36)},
               {"is_local", bit()},
               {"is_primary_replica", bit()},
               {"synchronization_state", tiny()},
               {"synchronization_state_desc", nvarcharType(60)},
               {"is_commit_participant", bit()},
               {"synchronization_health", tiny()},
               {"synchronization_health_desc", nvarcharType(60)},
               {"database_state", tiny()},
               {"database_state_desc", nvarcharType(60)},
               {"is_suspended", bit()}};
  for (const auto& g : catalog.availabilityGroups)
    for (const auto& d : g.databases) {
      const Database* db = catalog.find(d.name);
      if (!db) continue;
      for (const auto& p : g.replicas) {
        const bool local = isLocal(p, g, serverName);
        const bool alone = g.replicas.size() == 1 && g.primary;
        r.rows.push_back({i(db->id), guid(g.groupId), guid(p.replicaId), guid(d.groupDatabaseId), i(local, bit()),
                          i(local && g.primary, bit()), i(alone ? 2 : 0, tiny()),
                          s(alone ? "SYNCHRONIZED" : "NOT SYNCHRONIZING", 60), i(0, bit()), i(alone ? 2 : 0, tiny()),
                          s(alone ? "HEALTHY" : "NOT_HEALTHY", 60), local ? i(0, tiny()) : nullOf(tiny()),
                          local ? s("ONLINE", 60) : nullText(), i(0, bit())});
      }
    }
  return r;
}

Datum localReplicaId(const Catalog& catalog, const Database& db, const std::string& serverName) {
  const GroupMembership m = membershipOf(catalog.availabilityGroups, db.name);
  const AvailabilityReplica* local = m.group ? m.group->localReplica(serverName) : nullptr;
  return local ? guid(local->replicaId) : nullOf(nvarcharType(36));
}

Datum groupDatabaseId(const Catalog& catalog, const Database& db) {
  const GroupMembership m = membershipOf(catalog.availabilityGroups, db.name);
  return m.database ? guid(m.database->groupDatabaseId) : nullOf(nvarcharType(36));
}

}  // namespace standin
