#include "engine/catalog/logins.h"

#include <algorithm>

#include "engine/core/text.h"

namespace standin {

bool isWindowsLoginName(const std::string& name) {
  const size_t slash = name.find('\\');
  return slash != std::string::npos && slash > 0 && slash + 1 < name.size() &&
         name.find('\\', slash + 1) == std::string::npos;
}

Login makeWindowsLogin(const std::string& name) { return {name, {}, false, false, LoginKind::Windows}; }

const Login* findWindowsLogin(const Catalog& catalog, const std::string& name) {
  const std::string key = text::lower(name);
  const auto found = std::find_if(catalog.logins.begin(), catalog.logins.end(), [&](const Login& l) {
    return l.kind == LoginKind::Windows && text::lower(l.name) == key;
  });
  return found == catalog.logins.end() ? nullptr : &*found;
}

RowSet serverPrincipalRows(const std::vector<const Login*>& logins) {
  RowSet r;
  r.columns = {{"name", nvarcharType(128)},
               {"type", varcharType(1)},
               {"type_desc", nvarcharType(60)},
               {"is_disabled", {SqlType::Bit, 0, false}},
               {"default_database_name", nvarcharType(128)}};
  for (const Login* l : logins) {
    const bool windows = l->kind == LoginKind::Windows;
    r.rows.push_back({{l->name, nvarcharType(128)},
                      {std::string(windows ? "U" : "S"), varcharType(1)},
                      {std::string(windows ? "WINDOWS_LOGIN" : "SQL_LOGIN"), nvarcharType(60)},
                      {int64_t(0), {SqlType::Bit, 0, false}},
                      {std::string("master"), nvarcharType(128)}});
  }
  return r;
}

}  // namespace standin
