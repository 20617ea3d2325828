// Who may do what: server and database roles, database users, the rights a read needs, HAS_PERMS_BY_NAME, and the
// statements that make users and give them roles.

#include "session.h"
#include "text.h"

namespace standin {

namespace {

// The parts of a one-, two- or three-part name as HAS_PERMS_BY_NAME takes it: [delimited] or "quoted" or plain,
// separated by dots; an empty part stands for the default.
std::vector<std::string> nameParts(const std::string& name) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < name.size(); i++) {
    char c = name[i];
    if (c == '.') {
      parts.emplace_back();
    } else if (c == '[' || c == '"') {
      char close = c == '[' ? ']' : '"';
      for (i++; i < name.size(); i++) {
        if (name[i] == close) {
          if (i + 1 < name.size() && name[i + 1] == close) i++;
          else break;
        }
        parts.back().push_back(name[i]);
      }
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

}  // namespace

bool SessionImpl::isSysadmin() {
  auto guard = server_.lock();
  Login* l = server_.catalog().findLogin(login_);
  return l && l->sysadmin;
}

bool SessionImpl::mayAccess(const Database& db) {
  auto guard = server_.lock();
  Login* l = server_.catalog().findLogin(login_);
  return l && mayConnect(*l, db);
}

// sysadmin holds every right in every database, and db_owner every right in its own.
bool SessionImpl::hasDatabaseRole(const Database& db, const std::string& role) {
  if (isSysadmin()) return true;
  auto guard = server_.lock();
  const DbUser* user = db.userOf(login_);
  return user && (user->roles.count("db_owner") > 0 || user->roles.count(role) > 0);
}

// A view of one database needs access to that database; msdb's backup history needs SELECT on it, which only the
// readers of msdb have (a backup operator of a database does not).
void SessionImpl::checkRead(const TableRef& r, Frame& frame) {
  ViewKind kind;
  if (!viewByName(r.schema, r.object, kind)) return;
  auto guard = server_.lock();
  const Database* db = server_.catalog().find(r.hasDatabase && !r.database.empty() ? r.database : database_);
  if (!db) return;
  if (viewIsPerDatabase(kind)) {
    if (db->offline) fail(frame, message(messages::databaseOffline, {db->name}));
    if (!mayAccess(*db))
      fail(frame, message(messages::databaseNoAccess, {login_, db->name}));
  }
  if (viewIsMsdbOnly(kind) && db->id == 4 && !hasDatabaseRole(*db, "db_datareader"))
    fail(frame, message(messages::selectDenied, {viewObjectName(kind), "msdb", "dbo"}));
}

// SQL Server checks the rights on everything a statement reads before it runs it: a condition fails as a whole
// when one of its subqueries may not be read, even where another part of it would decide the condition alone.
void SessionImpl::checkReads(const Expr& e, Frame& frame) {
  if (e.select) checkReads(*e.select, frame);
  for (const auto& a : e.args)
    if (a) checkReads(*a, frame);
  if (e.operand) checkReads(*e.operand, frame);
  if (e.elseExpr) checkReads(*e.elseExpr, frame);
}

void SessionImpl::checkReads(const SelectStmt& s, Frame& frame) {
  if (s.from) checkRead(*s.from, frame);
  if (s.top) checkReads(*s.top, frame);
  for (const auto& item : s.items)
    if (item.expr) checkReads(*item.expr, frame);
  if (s.where) checkReads(*s.where, frame);
  for (const auto& o : s.order) checkReads(*o.expr, frame);
}

// HAS_PERMS_BY_NAME(securable, class, permission) for the classes OBJECT (the catalog views) and DATABASE: 1 or 0,
// NULL for a securable that does not exist or a permission that its class does not have.
Datum SessionImpl::hasPermsByName(const std::vector<Datum>& a, Frame& frame) {
  auto unsupported = [&](const std::string& what) {
    fail(frame, message(messages::notSupported, {"HAS_PERMS_BY_NAME " + what}));
  };
  if (a.size() > 3) unsupported("sub-securable");
  const Datum none = nullOf(intType());
  if (a[1].isNull() || a[2].isNull()) return none;
  const std::string securable = a[0].isNull() ? std::string() : convert(a[0], nvarcharType(0), codePage_).str();
  const std::string securableClass = text::upper(convert(a[1], nvarcharType(60), codePage_).str());
  const std::string permission = text::upper(convert(a[2], nvarcharType(128), codePage_).str());
  auto answer = [](bool granted) { return intDatum(granted ? 1 : 0); };
  auto guard = server_.lock();
  Catalog& c = server_.catalog();

  if (securableClass == "OBJECT") {
    if (a[0].isNull()) return none;
    std::vector<std::string> parts = nameParts(securable);
    if (parts.size() > 3) return none;
    ViewKind kind;
    if (!viewByName(parts.size() >= 2 ? parts[parts.size() - 2] : std::string(), parts.back(), kind)) return none;
    const Database* db = c.find(parts.size() == 3 && !parts[0].empty() ? parts[0] : database_);
    if (!db || (viewIsMsdbOnly(kind) && db->id != 4)) return none;
    if (permission == "SELECT" || permission == "ANY") {
      if (viewIsMsdbOnly(kind)) return answer(hasDatabaseRole(*db, "db_datareader"));
      return answer(!viewIsPerDatabase(kind) || mayAccess(*db));
    }
    static const std::set<std::string> others = {"INSERT",  "UPDATE",     "DELETE",         "ALTER",
                                                 "CONTROL", "REFERENCES", "TAKE OWNERSHIP", "VIEW DEFINITION"};
    if (others.count(permission)) return answer(isSysadmin());
    return none;
  }
  if (securableClass == "DATABASE") {
    const Database* db = c.find(a[0].isNull() ? database_ : securable);
    if (!db) return none;
    if (permission == "CONNECT" || permission == "ANY") return answer(mayAccess(*db));
    if (permission == "BACKUP DATABASE" || permission == "BACKUP LOG")
      return answer(hasDatabaseRole(*db, "db_backupoperator"));
    if (permission == "SELECT") return answer(hasDatabaseRole(*db, "db_datareader"));
    if (permission == "ALTER" || permission == "CONTROL") return answer(hasDatabaseRole(*db, "db_owner"));
    unsupported("DATABASE permission " + permission);
  }
  unsupported("class " + securableClass);
  return none;
}

void SessionImpl::createUser(const CreateUserS& s, Frame& frame) {
  auto guard = server_.lock();
  Catalog& c = server_.catalog();
  Database* db = c.find(database_);
  if (!db || !hasDatabaseRole(*db, "db_owner"))
    fail(frame, message(messages::actionDenied));
  bool builtIn = text::equal(s.name, "dbo") || text::equal(s.name, "guest") || text::equal(s.name, "sys") ||
                 text::equal(s.name, "INFORMATION_SCHEMA");
  if (builtIn || db->findUser(s.name) || isFixedDatabaseRole(s.name) || text::equal(s.name, "public"))
    fail(frame, message(messages::userExists, {s.name}));
  const std::string loginName = s.login.empty() ? s.name : s.login;
  Login* login = c.findLogin(loginName);
  if (!login) fail(frame, message(messages::loginMissing, {loginName}));
  if (db->userOf(login->name))
    fail(frame, message(messages::loginHasUser));
  db->users.push_back({s.name, login->name, {}});
  server_.save();
  rowCount_ = 0;
}

void SessionImpl::alterRole(const AlterRoleS& s, Frame& frame) {
  auto guard = server_.lock();
  Database* db = server_.catalog().find(database_);
  if (!db || !isFixedDatabaseRole(s.role) || !hasDatabaseRole(*db, "db_owner"))
    fail(frame, message(messages::principalMissing, {"alter", "role", s.role}));
  DbUser* user = db->findUser(s.member);
  if (!user)
    fail(frame, message(messages::principalMissing, {s.add ? "add" : "drop", "principal", s.member}));
  const std::string role = text::lower(s.role);
  if (s.add) user->roles.insert(role);
  else user->roles.erase(role);
  server_.save();
  rowCount_ = 0;
}

}  // namespace standin
