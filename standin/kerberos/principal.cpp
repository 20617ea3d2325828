#include "kerberos/principal.h"

#include <algorithm>
#include <cctype>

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

namespace {

bool equalIgnoringCase(std::string_view left, std::string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::string domainOfRealm(std::string_view realm) { return std::string(realm.substr(0, realm.find('.'))); }

std::optional<std::string> windowsLoginName(const Principal& client, const Principal& service,
                                            const std::string& domain) {
  if (client.name.empty() || client.realm.empty() || client.realm != service.realm) return std::nullopt;
  return (domain.empty() ? domainOfRealm(client.realm) : domain) + '\\' + client.name;
}

bool isServerPrincipal(const Principal& service, uint16_t port, const std::optional<std::string>& instance) {
  const std::string_view name = service.name;
  const size_t slash = name.find('/');
  if (slash == std::string_view::npos || !equalIgnoringCase(name.substr(0, slash), "MSSQLSvc")) return false;
  const std::string_view host = name.substr(slash + 1);
  const size_t colon = host.rfind(':');
  if (host.substr(0, colon).empty() || host.find('/') != std::string_view::npos) return false;
  if (colon == std::string_view::npos) return !instance;
  const std::string_view suffix = host.substr(colon + 1);
  return suffix == std::to_string(port) || (instance && equalIgnoringCase(suffix, *instance));
}

}  // namespace standin::kerberos
