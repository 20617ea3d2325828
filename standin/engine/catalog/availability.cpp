#include "engine/catalog/availability.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/text.h"

namespace standin {

const AvailabilityReplica* AvailabilityGroup::localReplica(const std::string& serverName) const {
  for (const auto& r : replicas)
    if (text::equal(r.server, serverName)) return &r;
  return nullptr;
}

GroupMembership membershipOf(const std::vector<AvailabilityGroup>& groups, const std::string& database) {
  for (const auto& g : groups)
    for (const auto& d : g.databases)
      if (text::equal(d.name, database)) return {&g, &d};
  return {};
}

const AvailabilityGroup* findGroup(const std::vector<AvailabilityGroup>& groups, const std::string& name) {
  for (const auto& g : groups)
    if (text::equal(g.name, name)) return &g;
  return nullptr;
}

AvailabilityGroup* findGroup(std::vector<AvailabilityGroup>& groups, const std::string& name) {
  for (auto& g : groups)
    if (text::equal(g.name, name)) return &g;
  return nullptr;
}

const char* secondaryAccessName(SecondaryAccess access) {
  switch (access) {
    case SecondaryAccess::No: return "NO";
    case SecondaryAccess::ReadOnly: return "READ_ONLY";
    case SecondaryAccess::All: return "ALL";
  }
  return "NO";
}

nlohmann::json toJson(const std::vector<AvailabilityGroup>& groups) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& g : groups) {
    nlohmann::json replicas = nlohmann::json::array(), databases = nlohmann::json::array();
    for (const auto& r : g.replicas)
      replicas.push_back({{"replicaId", r.replicaId},
                          {"server", r.server},
                          {"endpointUrl", r.endpointUrl},
                          {"synchronousCommit", r.synchronousCommit},
                          {"failoverMode", r.failoverMode},
                          {"seedingMode", r.seedingMode},
                          {"secondaryAccess", secondaryAccessName(r.secondaryAccess)}});
    for (const auto& d : g.databases) databases.push_back({{"name", d.name}, {"groupDatabaseId", d.groupDatabaseId}});
    out.push_back({{"name", g.name}, {"groupId", g.groupId}, {"primary", g.primary}, {"replicas", replicas},
                   {"databases", databases}});
  }
  return out;
}

std::vector<AvailabilityGroup> groupsFromJson(const nlohmann::json& json) {
  if (!json.is_array()) throw std::runtime_error("the availability groups are not a list");
  std::vector<AvailabilityGroup> groups;
  try {
    for (const auto& g : json) {
      AvailabilityGroup group;
      group.name = g.at("name").get<std::string>();
      group.groupId = g.at("groupId").get<std::string>();
      group.primary = g.at("primary").get<bool>();
      for (const auto& r : g.at("replicas")) {
        AvailabilityReplica replica;
        replica.replicaId = r.at("replicaId").get<std::string>();
        replica.server = r.at("server").get<std::string>();
        replica.endpointUrl = r.at("endpointUrl").get<std::string>();
        replica.synchronousCommit = r.at("synchronousCommit").get<bool>();
        replica.failoverMode = r.at("failoverMode").get<std::string>();
        replica.seedingMode = r.at("seedingMode").get<std::string>();
        const std::string access = r.at("secondaryAccess").get<std::string>();
        replica.secondaryAccess = access == "ALL"         ? SecondaryAccess::All
                                  : access == "READ_ONLY" ? SecondaryAccess::ReadOnly
                                                          : SecondaryAccess::No;
        group.replicas.push_back(replica);
      }
      for (const auto& d : g.at("databases"))
        group.databases.push_back({d.at("name").get<std::string>(), d.at("groupDatabaseId").get<std::string>()});
      groups.push_back(std::move(group));
    }
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("the availability groups cannot be read: ") + e.what());
  }
  return groups;
}

}  // namespace standin
