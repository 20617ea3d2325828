#include "engine/catalog/availability.h"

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

}  // namespace standin
