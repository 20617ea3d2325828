#include "kerberos/principal.h"

namespace standin::kerberos {

Principal parsePrincipal(std::string_view text) {
  Principal principal;
  std::string* part = &principal.name;
  size_t at = std::string_view::npos;
  // The realm follows the last unescaped "@".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') ++i;
    else if (text[i] == '@') at = i;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == at) {
      part = &principal.realm;
      continue;
    }
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    part->push_back(text[i]);
  }
  return principal;
}

std::string domainOfRealm(std::string_view realm) { return std::string(realm.substr(0, realm.find('.'))); }

std::optional<std::string> windowsLoginName(const Principal& client, const Principal& service,
                                            const std::string& domain) {
  if (client.name.empty() || client.realm.empty() || client.realm != service.realm) return std::nullopt;
  return (domain.empty() ? domainOfRealm(client.realm) : domain) + '\\' + client.name;
}

}  // namespace standin::kerberos
