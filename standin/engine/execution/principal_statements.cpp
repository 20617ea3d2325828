#include "engine/execution/principal_statements.h"

#include "engine/catalog/logins.h"
#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"
#include "engine/execution/login_options.h"

namespace standin {

void createLogin(const CreateLoginS& statement, const StatementContext& context) {
  if (statement.windows && !isWindowsLoginName(statement.name))
    raise(message(messages::InvalidWindowsName, {statement.name}));
  // The key derivation takes its time on purpose; it runs before the catalog is held.
  Login login = statement.windows ? makeWindowsLogin(statement.name)
                                  : makeLogin(statement.name, statement.options.password.value_or(""), false);
  auto guard = context.instance.lock();
  Catalog& catalog = context.instance.catalog();
  if (!context.rights().isSysadmin()) raise(message(messages::ActionDenied));
  if (catalog.findLogin(statement.name) || (statement.windows && findWindowsLogin(catalog, statement.name)))
    raise(message(messages::PrincipalExists, {statement.name}));
  applyLoginOptions(login.settings, login.kind, statement.options, catalog, context.instance.now());
  catalog.logins.push_back(login);
  numberLogins(catalog.logins, context.instance.now());
  context.instance.store().putLogin(catalog.logins.back());
  context.session.values.rowCount = 0;
}

void alterLogin(const AlterLoginS& statement, const StatementContext& context) {
  const LoginOptions& o = statement.options;
  const bool admin = context.rights().isSysadmin();
  auto refused = [&] { return message(messages::PrincipalMissing, {"alter", "login", statement.name}); };
  PasswordHash current;
  {
    auto guard = context.instance.lock();
    Login* l = context.instance.catalog().findLogin(statement.name);
    if (!l) raise(refused());
    if (!admin) {
      const bool own = text::equal(l->name, context.session.login);
      const bool ownSettings = !statement.enable && !o.newName && !o.checkPolicy && !o.checkExpiration &&
                               !o.mustChange && (!o.password || o.oldPassword);
      if (!own || !ownSettings) raise(refused());
    }
    current = l->password;
  }
  // The key derivations take their time on purpose; they run without the catalog. A wrong old password is
  // refused as a login one may not alter (SQL Server's choice of words for it is not documented).
  if (o.oldPassword && !verifyPassword(current, *o.oldPassword)) raise(refused());
  const std::optional<PasswordHash> next = o.password ? std::optional(hashPassword(*o.password)) : std::nullopt;

  auto guard = context.instance.lock();
  Catalog& catalog = context.instance.catalog();
  Login* l = catalog.findLogin(statement.name);
  if (!l) raise(refused());
  Login changed = *l;
  const int64_t now = context.instance.now();
  if (statement.enable) {
    changed.settings.disabled = !*statement.enable;
    changed.settings.modified = now;
  }
  applyLoginOptions(changed.settings, changed.kind, o, catalog, now);
  if (next) changed.password = *next;
  const std::string from = l->name;
  if (o.newName) {
    const Login* other = catalog.findLogin(*o.newName);
    if (other && other != l) raise(message(messages::PrincipalExists, {*o.newName}));
    // A Windows login is named for its account; the stand-in keeps no Windows SID to match a new name against,
    // so it asks only that the name be one of an account.
    if (changed.kind == LoginKind::Windows && !isWindowsLoginName(*o.newName))
      raise(message(messages::InvalidWindowsName, {*o.newName}));
    changed.name = *o.newName;
    // The database users stand for the login whatever it is called, as SQL Server ties them to its SID.
    for (const Database& db : catalog.databases())
      for (const DbUser& user : db.users)
        if (text::equal(user.login, from)) catalog.find(db.name)->findUser(user.name)->login = changed.name;
    context.instance.store().renameLogin(from, changed);
  } else {
    context.instance.store().putLogin(changed);
  }
  *l = changed;
  context.session.values.rowCount = 0;
}

void dropLogin(const DropLoginS& statement, const StatementContext& context) {
  auto guard = context.instance.lock();
  Catalog& catalog = context.instance.catalog();
  Login* login = catalog.findLogin(statement.name);
  if (!login || !context.rights().isSysadmin())
    raise(message(messages::PrincipalMissing, {"drop", "login", statement.name}));
  if (text::equal(login->name, "sa")) raise(message(messages::SpecialPrincipal, {login->name}));
  if (text::equal(login->name, context.session.login)) raise(message(messages::LoginInUse, {login->name}));
  const std::string name = login->name;
  context.instance.store().dropLogin(name);
  catalog.logins.erase(catalog.logins.begin() + (login - catalog.logins.data()));
  context.session.values.rowCount = 0;
}

// The server roles this server knows: sysadmin, and dbcreator, which may create and restore databases.
void alterServerRole(const AlterServerRoleS& statement, const StatementContext& context) {
  auto guard = context.instance.lock();
  const bool sysadmin = text::equal(statement.role, "sysadmin");
  if ((!sysadmin && !text::equal(statement.role, "dbcreator")) || !context.rights().isSysadmin())
    raise(message(messages::PrincipalMissing, {"alter", "server role", statement.role}));
  Login* l = context.instance.catalog().findLogin(statement.member);
  if (!l) raise(message(messages::PrincipalMissing, {statement.add ? "add" : "drop", "principal", statement.member}));
  (sysadmin ? l->sysadmin : l->dbcreator) = statement.add;
  context.instance.store().putLogin(*l);
  context.session.values.rowCount = 0;
}

void createUser(const CreateUserS& statement, const StatementContext& context) {
  auto guard = context.instance.lock();
  Catalog& catalog = context.instance.catalog();
  Database* db = catalog.find(context.session.database);
  if (!db || !context.rights().hasDatabaseRole(*db, "db_owner")) raise(message(messages::ActionDenied));
  bool builtIn = text::equal(statement.name, "dbo") || text::equal(statement.name, "guest") ||
                 text::equal(statement.name, "sys") || text::equal(statement.name, "INFORMATION_SCHEMA");
  if (builtIn || db->findUser(statement.name) || isFixedDatabaseRole(statement.name) ||
      text::equal(statement.name, "public"))
    raise(message(messages::UserExists, {statement.name}));
  const std::string loginName = statement.login.empty() ? statement.name : statement.login;
  Login* login = catalog.findLogin(loginName);
  if (!login) raise(message(messages::LoginMissing, {loginName}));
  if (db->userOf(login->name)) raise(message(messages::LoginHasUser));
  db->users.push_back({statement.name, login->name, {}});
  context.instance.store().putUser(*db, db->users.back());
  context.session.values.rowCount = 0;
}

void alterRole(const AlterRoleS& statement, const StatementContext& context) {
  auto guard = context.instance.lock();
  Database* db = context.instance.catalog().find(context.session.database);
  if (!db || !isFixedDatabaseRole(statement.role) || !context.rights().hasDatabaseRole(*db, "db_owner"))
    raise(message(messages::PrincipalMissing, {"alter", "role", statement.role}));
  DbUser* user = db->findUser(statement.member);
  if (!user)
    raise(message(messages::PrincipalMissing, {statement.add ? "add" : "drop", "principal", statement.member}));
  const std::string role = text::lower(statement.role);
  if (statement.add) user->roles.insert(role);
  else user->roles.erase(role);
  context.instance.store().putUser(*db, *user);
  context.session.values.rowCount = 0;
}

}  // namespace standin
