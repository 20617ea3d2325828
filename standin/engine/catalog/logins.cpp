#include "engine/catalog/logins.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/text.h"

namespace standin {

namespace {

TypeSpec loginBit() { return {SqlType::Bit, 0, false}; }
Datum loginFlag(bool on) { return {int64_t(on), loginBit()}; }
Datum nameDatum(const std::string& v) { return {v, nvarcharType(128)}; }
Datum descDatum(const std::string& v) { return {v, nvarcharType(60)}; }
Datum idDatum(int64_t v) { return {v, intType()}; }
Datum dateDatum(int64_t millis) { return {DateTime{millis}, datetimeType()}; }
Datum nullNameDatum() { return {std::monostate{}, nvarcharType(128)}; }

// The stand-in has no binary type: a varbinary column (sid, password_hash) is sent as its 0x… text.
Datum hexDatum(const std::string& digits) { return {"0x" + digits, varcharType(172)}; }

// The first principal id that SQL Server gives a login of its users' making; the ids below belong to sa, the
// server roles and the logins of its own certificates.
constexpr int FirstUserPrincipalId = 256;

// A SQL login's SID is a GUID that the server makes (the 16 bytes without dashes).
std::string newSid() {
  std::string digits;
  for (char c : newGuid())
    if (c != '-') digits += c;
  return digits;
}

}  // namespace

bool isWindowsLoginName(const std::string& name) {
  const size_t slash = name.find('\\');
  return slash != std::string::npos && slash > 0 && slash + 1 < name.size() &&
         name.find('\\', slash + 1) == std::string::npos;
}

Login makeWindowsLogin(const std::string& name) { return {name, {}, false, false, LoginKind::Windows, {}}; }

const Login* findWindowsLogin(const Catalog& catalog, const std::string& name) {
  const std::string key = text::lower(name);
  const auto found = std::find_if(catalog.logins.begin(), catalog.logins.end(), [&](const Login& l) {
    return l.kind == LoginKind::Windows && text::lower(l.name) == key;
  });
  return found == catalog.logins.end() ? nullptr : &*found;
}

std::vector<Login*> numberLogins(std::vector<Login>& logins, int64_t now) {
  int highest = FirstUserPrincipalId;
  for (const Login& l : logins) highest = std::max(highest, l.settings.principalId);
  std::vector<Login*> changed;
  for (Login& l : logins) {
    if (l.settings.principalId != 0) continue;
    const bool sa = text::equal(l.name, "sa");
    l.settings.principalId = sa ? 1 : ++highest;
    l.settings.sid = sa ? "01" : newSid();
    l.settings.created = l.settings.modified = l.settings.passwordSet = now;
    changed.push_back(&l);
  }
  return changed;
}

const std::vector<ServerRole>& serverRoles() {
  static const std::vector<ServerRole> roles = {{"public", 2}, {"sysadmin", 3}, {"dbcreator", 9}};
  return roles;
}

namespace {

// The columns sys.server_principals has, which sys.sql_logins inherits.
std::vector<ViewColumn> principalColumns() {
  return {{"name", nvarcharType(128)},          {"principal_id", intType()},
          {"sid", varcharType(172)},            {"type", varcharType(1)},
          {"type_desc", nvarcharType(60)},      {"is_disabled", loginBit()},
          {"create_date", datetimeType()},      {"modify_date", datetimeType()},
          {"default_database_name", nvarcharType(128)}, {"default_language_name", nvarcharType(128)},
          {"credential_id", intType()},         {"owning_principal_id", intType()},
          {"is_fixed_role", loginBit()}};
}

std::vector<Datum> principalRow(const Login& l) {
  const LoginSettings& s = l.settings;
  const bool windows = l.kind == LoginKind::Windows;
  return {nameDatum(l.name), idDatum(s.principalId), hexDatum(s.sid),
          {std::string(windows ? "U" : "S"), varcharType(1)}, descDatum(windows ? "WINDOWS_LOGIN" : "SQL_LOGIN"),
          loginFlag(s.disabled), dateDatum(s.created), dateDatum(s.modified), nameDatum(s.defaultDatabase),
          nameDatum(s.defaultLanguage), {std::monostate{}, intType()}, {std::monostate{}, intType()},
          loginFlag(false)};
}

}  // namespace

RowSet serverPrincipalRows(const std::vector<const Login*>& logins) {
  RowSet r;
  r.columns = principalColumns();
  for (const Login* l : logins) r.rows.push_back(principalRow(*l));
  // A fixed role's SID is its principal id in one byte; public is the one role that is not fixed. The roles'
  // dates are those of the installation, which the stand-in does not keep: the clock's start.
  for (const ServerRole& role : serverRoles()) {
    const bool fixed = role.principalId != 2;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", role.principalId);
    r.rows.push_back({nameDatum(role.name), idDatum(role.principalId), hexDatum(digits),
                      {std::string("R"), varcharType(1)}, descDatum("SERVER_ROLE"), loginFlag(false), dateDatum(0),
                      dateDatum(0), nullNameDatum(), nullNameDatum(), {std::monostate{}, intType()}, idDatum(1),
                      loginFlag(fixed)});
  }
  return r;
}

RowSet sqlLoginRows(const std::vector<const Login*>& logins) {
  RowSet r;
  r.columns = principalColumns();
  r.columns.insert(r.columns.end(), {{"is_policy_checked", loginBit()},
                                     {"is_expiration_checked", loginBit()},
                                     {"password_hash", varcharType(172)}});
  for (const Login* l : logins) {
    if (l->kind != LoginKind::Sql) continue;
    std::vector<Datum> row = principalRow(*l);
    // The hash is the stand-in's own (a PBKDF2 key), not SQL Server's format; only its presence means anything.
    row.insert(row.end(), {loginFlag(l->settings.checkPolicy), loginFlag(l->settings.checkExpiration),
                           hexDatum(l->password.hash)});
    r.rows.push_back(std::move(row));
  }
  return r;
}

RowSet serverRoleMemberRows(const std::vector<const Login*>& logins) {
  RowSet r;
  r.columns = {{"role_principal_id", intType()}, {"member_principal_id", intType()}};
  for (const ServerRole& role : serverRoles())
    for (const Login* l : logins) {
      const bool member = (role.principalId == 3 && l->sysadmin) || (role.principalId == 9 && l->dbcreator);
      if (member) r.rows.push_back({idDatum(role.principalId), idDatum(l->settings.principalId)});
    }
  return r;
}

}  // namespace standin
