#include "engine/execution/principal_statements.h"

#include "engine/catalog/logins.h"
#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

void createLogin(const CreateLoginS& s, const StatementContext& c) {
  if (s.windows && !isWindowsLoginName(s.name)) raise(message(messages::InvalidWindowsName, {s.name}));
  // The key derivation takes its time on purpose; it runs before the catalog is held.
  Login login = s.windows ? makeWindowsLogin(s.name) : makeLogin(s.name, s.password, false);
  auto guard = c.instance.lock();
  Catalog& catalog = c.instance.catalog();
  if (!c.rights().isSysadmin()) raise(message(messages::ActionDenied));
  if (catalog.findLogin(s.name) || (s.windows && findWindowsLogin(catalog, s.name)))
    raise(message(messages::PrincipalExists, {s.name}));
  catalog.logins.push_back(login);
  c.instance.store().putLogin(login);
  c.session.values.rowCount = 0;
}

void dropLogin(const DropLoginS& s, const StatementContext& c) {
  auto guard = c.instance.lock();
  Catalog& catalog = c.instance.catalog();
  Login* login = catalog.findLogin(s.name);
  if (!login || !c.rights().isSysadmin()) raise(message(messages::PrincipalMissing, {"drop", "login", s.name}));
  if (text::equal(login->name, "sa")) raise(message(messages::SpecialPrincipal, {login->name}));
  if (text::equal(login->name, c.session.login)) raise(message(messages::LoginInUse, {login->name}));
  const std::string name = login->name;
  c.instance.store().dropLogin(name);
  catalog.logins.erase(catalog.logins.begin() + (login - catalog.logins.data()));
  c.session.values.rowCount = 0;
}

// The server roles this server knows: sysadmin, and dbcreator, which may create and restore databases.
void alterServerRole(const AlterServerRoleS& s, const StatementContext& c) {
  auto guard = c.instance.lock();
  const bool sysadmin = text::equal(s.role, "sysadmin");
  if ((!sysadmin && !text::equal(s.role, "dbcreator")) || !c.rights().isSysadmin())
    raise(message(messages::PrincipalMissing, {"alter", "server role", s.role}));
  Login* l = c.instance.catalog().findLogin(s.member);
  if (!l) raise(message(messages::PrincipalMissing, {s.add ? "add" : "drop", "principal", s.member}));
  (sysadmin ? l->sysadmin : l->dbcreator) = s.add;
  c.instance.store().putLogin(*l);
  c.session.values.rowCount = 0;
}

void createUser(const CreateUserS& s, const StatementContext& c) {
  auto guard = c.instance.lock();
  Catalog& catalog = c.instance.catalog();
  Database* db = catalog.find(c.session.database);
  if (!db || !c.rights().hasDatabaseRole(*db, "db_owner")) raise(message(messages::ActionDenied));
  bool builtIn = text::equal(s.name, "dbo") || text::equal(s.name, "guest") || text::equal(s.name, "sys") ||
                 text::equal(s.name, "INFORMATION_SCHEMA");
  if (builtIn || db->findUser(s.name) || isFixedDatabaseRole(s.name) || text::equal(s.name, "public"))
    raise(message(messages::UserExists, {s.name}));
  const std::string loginName = s.login.empty() ? s.name : s.login;
  Login* login = catalog.findLogin(loginName);
  if (!login) raise(message(messages::LoginMissing, {loginName}));
  if (db->userOf(login->name)) raise(message(messages::LoginHasUser));
  db->users.push_back({s.name, login->name, {}});
  c.instance.store().putUser(*db, db->users.back());
  c.session.values.rowCount = 0;
}

void alterRole(const AlterRoleS& s, const StatementContext& c) {
  auto guard = c.instance.lock();
  Database* db = c.instance.catalog().find(c.session.database);
  if (!db || !isFixedDatabaseRole(s.role) || !c.rights().hasDatabaseRole(*db, "db_owner"))
    raise(message(messages::PrincipalMissing, {"alter", "role", s.role}));
  DbUser* user = db->findUser(s.member);
  if (!user) raise(message(messages::PrincipalMissing, {s.add ? "add" : "drop", "principal", s.member}));
  const std::string role = text::lower(s.role);
  if (s.add) user->roles.insert(role);
  else user->roles.erase(role);
  c.instance.store().putUser(*db, *user);
  c.session.values.rowCount = 0;
}

}  // namespace standin
