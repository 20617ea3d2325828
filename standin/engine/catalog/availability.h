#pragma once
// Availability groups without a cluster (CLUSTER_TYPE = NONE), as each server holds its own side of them: the
// primary the group as it was created, with every replica; a secondary that joined it only its own replica, since
// no data or metadata flows between stand-ins. A database belongs to at most one group.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace standin {

// SECONDARY_ROLE (ALLOW_CONNECTIONS = …): which connections a secondary replica's databases take.
enum class SecondaryAccess { No, ReadOnly, All };

struct AvailabilityReplica {
  std::string replicaId;  // a GUID
  std::string server;     // as REPLICA ON names it
  std::string endpointUrl;
  bool synchronousCommit = false;  // AVAILABILITY_MODE
  std::string failoverMode = "MANUAL";
  std::string seedingMode = "MANUAL";
  SecondaryAccess secondaryAccess = SecondaryAccess::No;
};

struct GroupDatabase {
  std::string name;
  std::string groupDatabaseId;  // a GUID, the same on every replica in SQL Server
};

struct AvailabilityGroup {
  std::string name;
  std::string groupId;  // a GUID
  bool primary = true;  // this server's role in the group
  std::vector<AvailabilityReplica> replicas;
  std::vector<GroupDatabase> databases;
  // The replica of this server (@@SERVERNAME); null when none of the replicas names it.
  const AvailabilityReplica* localReplica(const std::string& serverName) const;
};

// The group a database is in, and that database's entry there; nulls when it is in none.
struct GroupMembership {
  const AvailabilityGroup* group = nullptr;
  const GroupDatabase* database = nullptr;
  bool secondary() const { return group && !group->primary; }
  // The primary keeps the log its secondary replicas have not received, and no log reaches them from this server:
  // a primary database of a group with another replica has its log truncation wait for them for good.
  bool logHeldForSecondaries() const { return group && group->primary && group->replicas.size() > 1; }
};
GroupMembership membershipOf(const std::vector<AvailabilityGroup>& groups, const std::string& database);
const AvailabilityGroup* findGroup(const std::vector<AvailabilityGroup>& groups, const std::string& name);
AvailabilityGroup* findGroup(std::vector<AvailabilityGroup>& groups, const std::string& name);

const char* secondaryAccessName(SecondaryAccess access);  // NO, READ_ONLY, ALL

// The groups as the store keeps them; throws std::runtime_error for a document that is not such a list.
nlohmann::json toJson(const std::vector<AvailabilityGroup>& groups);
std::vector<AvailabilityGroup> groupsFromJson(const nlohmann::json& json);

}  // namespace standin
