#include "engine/execution/availability_statements.h"

#include "engine/core/availability_messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

namespace {

// The group's statements need HADR enabled on the instance, and then ALTER ANY AVAILABILITY GROUP, which no
// login of this server holds but through sysadmin.
void checkMayManageGroups(const StatementContext& c) {
  if (!c.instance.hadrEnabled()) raise(message(messages::HadrDisabled));
  if (!c.rights().isSysadmin()) raise(message(messages::ActionDenied));
}

// Only CLUSTER_TYPE = NONE: a group on a failover cluster needs one, and this server is on none.
void checkClusterType(const std::string& type) {
  if (type != "NONE") raise(message(messages::NotSupported, {"CLUSTER_TYPE = " + type}));
}

SecondaryAccess accessNamed(const std::string& name) {
  if (name == "READ_ONLY") return SecondaryAccess::ReadOnly;
  if (name == "ALL") return SecondaryAccess::All;
  return SecondaryAccess::No;
}

AvailabilityReplica replicaOf(const ReplicaSpec& spec) {
  AvailabilityReplica r;
  r.replicaId = newGuid();
  r.server = spec.server;
  r.endpointUrl = spec.endpointUrl;
  r.synchronousCommit = spec.availabilityMode == "SYNCHRONOUS_COMMIT";
  r.failoverMode = spec.failoverMode;
  r.seedingMode = spec.seedingMode;
  r.secondaryAccess = accessNamed(spec.allowConnections);
  return r;
}

// What a database must be to go into a group: an online user database of its own, in no group yet, FULL, and
// with a full backup that began its log chain.
void checkEligible(const Database& db, const Catalog& catalog) {
  if (db.isSystem() || db.isSnapshot() || membershipOf(catalog.availabilityGroups, db.name).group)
    raise(message(messages::InAvailabilityGroup, {db.name}));
  if (db.recovery != Recovery::Full) raise(message(messages::GroupDatabaseNotFull, {db.name}));
  if (!db.logChain) raise(message(messages::GroupDatabaseNeverBackedUp, {db.name}));
}

// A group of this name, new to the catalog, on the primary side or the secondary's.
AvailabilityGroup newGroup(const Catalog& catalog, const std::string& name, bool primary) {
  if (findGroup(catalog.availabilityGroups, name)) raise(message(messages::GroupExists, {name}));
  AvailabilityGroup group;
  group.name = name;
  group.groupId = newGuid();
  group.primary = primary;
  return group;
}

}  // namespace

void createAvailabilityGroup(const CreateAvailabilityGroupS& statement, const StatementContext& context) {
  checkMayManageGroups(context);
  checkClusterType(statement.clusterType);
  auto guard = context.instance.lock();
  Catalog& catalog = context.instance.catalog();
  AvailabilityGroup group = newGroup(catalog, statement.name, true);
  for (const auto& name : statement.databases) {
    const Database* db = catalog.find(name);
    if (!db) raise(message(messages::DatabaseMissing, {name}));
    if (auto refusal = context.rights().openRefusal(*db)) raise(*refusal);
    checkEligible(*db, catalog);
    group.databases.push_back({db->name, newGuid()});
  }
  for (const auto& spec : statement.replicas) group.replicas.push_back(replicaOf(spec));
  catalog.availabilityGroups.push_back(std::move(group));
  context.instance.store().putAvailabilityGroups(catalog.availabilityGroups);
  context.session.values.rowCount = 0;
}

// The secondary learns nothing from the primary here, so it knows its own replica alone, with the options a
// replica has when none are given: asynchronous commit, manual failover and seeding, and no connections in the
// secondary role (ALLOW_CONNECTIONS = NO).
void joinAvailabilityGroup(const AlterAvailabilityGroupS& statement, const StatementContext& context) {
  checkMayManageGroups(context);
  checkClusterType(statement.clusterType);
  auto guard = context.instance.lock();
  Catalog& catalog = context.instance.catalog();
  AvailabilityGroup group = newGroup(catalog, statement.name, false);
  AvailabilityReplica local;
  local.replicaId = newGuid();
  local.server = context.instance.serverName();
  group.replicas.push_back(local);
  catalog.availabilityGroups.push_back(std::move(group));
  context.instance.store().putAvailabilityGroups(catalog.availabilityGroups);
  context.session.values.rowCount = 0;
}

// The database stays as its restore left it, but for its state: a joined secondary database is ONLINE in
// sys.databases, and it is the group that keeps it from being opened. The primary's full backup it was restored
// from carries the log chain on, so log backups may be taken of it here.
void joinDatabaseToGroup(Database& db, const std::string& groupName, const StatementContext& context) {
  auto refuse = [](const Message& cause) { raise(cause, message(messages::AlterFailed)); };
  if (!context.instance.hadrEnabled()) refuse(message(messages::HadrDisabled));
  Catalog& catalog = context.instance.catalog();
  AvailabilityGroup* group = findGroup(catalog.availabilityGroups, groupName);
  if (!group) refuse(message(messages::GroupMissing, {groupName}));
  if (membershipOf(catalog.availabilityGroups, db.name).group) refuse(message(messages::InAvailabilityGroup, {db.name}));
  // On the primary the databases go in through CREATE AVAILABILITY GROUP; SET HADR is the secondary's.
  if (group->primary || db.state != DbState::Restoring || db.standby)
    refuse(message(messages::SecondaryNotRestoring, {db.name}));
  if (db.recovery != Recovery::Full) refuse(message(messages::GroupDatabaseNotFull, {db.name}));
  db.state = DbState::Online;
  db.logChain = true;
  group->databases.push_back({db.name, newGuid()});
  context.instance.store().putAvailabilityGroups(catalog.availabilityGroups);
}

}  // namespace standin
