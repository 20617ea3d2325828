#include "engine/catalog/login_settings.h"

#include <nlohmann/json.hpp>

namespace standin {

nlohmann::json toJson(const LoginSettings& s) {
  return {{"principalId", s.principalId},         {"sid", s.sid},
          {"disabled", s.disabled},               {"defaultDatabase", s.defaultDatabase},
          {"defaultLanguage", s.defaultLanguage}, {"checkPolicy", s.checkPolicy},
          {"checkExpiration", s.checkExpiration}, {"mustChange", s.mustChange},
          {"created", s.created},                 {"modified", s.modified},
          {"passwordSet", s.passwordSet}};
}

LoginSettings loginSettingsFromJson(const nlohmann::json& j) {
  const LoginSettings d;
  if (!j.is_object()) return d;
  return {j.value("principalId", d.principalId),         j.value("sid", d.sid),
          j.value("disabled", d.disabled),               j.value("defaultDatabase", d.defaultDatabase),
          j.value("defaultLanguage", d.defaultLanguage), j.value("checkPolicy", d.checkPolicy),
          j.value("checkExpiration", d.checkExpiration), j.value("mustChange", d.mustChange),
          j.value("created", d.created),                 j.value("modified", d.modified),
          j.value("passwordSet", d.passwordSet)};
}

}  // namespace standin
