#include "engine/evaluation/rights.h"

#include <set>

#include "engine/catalog/views.h"
#include "engine/core/availability_messages.h"
#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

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

bool Rights::isSysadmin() const {
  auto guard = instance_.lock();
  Login* l = instance_.catalog().findLogin(login_);
  return l && l->sysadmin;
}

bool Rights::mayCreateDatabases() const {
  auto guard = instance_.lock();
  Login* l = instance_.catalog().findLogin(login_);
  return l && (l->sysadmin || l->dbcreator);
}

std::optional<Message> Rights::openRefusal(const Database& db) const {
  if (auto refusal = stateRefusal(db)) return refusal;
  auto guard = instance_.lock();
  const GroupMembership membership = membershipOf(instance_.catalog().availabilityGroups, db.name);
  if (!membership.secondary()) return std::nullopt;
  const AvailabilityReplica* local = membership.group->localReplica(instance_.serverName());
  const SecondaryAccess access = local ? local->secondaryAccess : SecondaryAccess::No;
  if (access == SecondaryAccess::No) return message(messages::SecondaryNotReadable, {db.name});
  // READ_ONLY takes the connections that declare a read-only intent; this server reads no intent from a login,
  // so every session is a read-write one to it.
  if (access == SecondaryAccess::ReadOnly) return message(messages::SecondaryReadIntentOnly, {db.name});
  return std::nullopt;
}

std::optional<Message> Rights::stateRefusal(const Database& db) const {
  if (db.state == DbState::Offline) return message(messages::DatabaseOffline, {db.name});
  if (db.state == DbState::Restoring) return message(messages::DatabaseRestoring, {db.name});
  if (db.userAccess == UserAccess::Single && instance_.usersOf(db.name, session_) > 0)
    return message(messages::DatabaseSingleUser, {db.name});
  return std::nullopt;
}

bool Rights::mayAccess(const Database& db) const {
  auto guard = instance_.lock();
  Login* l = instance_.catalog().findLogin(login_);
  return l && mayConnect(*l, db);
}

bool Rights::hasDatabaseRole(const Database& db, const std::string& role) const {
  if (isSysadmin()) return true;
  auto guard = instance_.lock();
  const DbUser* user = db.userOf(login_);
  return user && (user->roles.count("db_owner") > 0 || user->roles.count(role) > 0);
}

bool Rights::mayViewServerState() const { return isSysadmin() || instance_.holdsViewServerState(login_); }

std::vector<const Login*> Rights::visibleLogins() const {
  auto guard = instance_.lock();
  const bool all = isSysadmin();
  std::vector<const Login*> shown;
  for (const Login& l : instance_.catalog().logins)
    if (all || text::equal(l.name, login_) || l.settings.principalId == 1) shown.push_back(&l);
  return shown;
}

// A view of one database needs access to that database; msdb's backup history needs SELECT on it, which only the
// readers of msdb have (a backup operator of a database does not).
void Rights::checkRead(const TableRef& r, const std::string& currentDatabase) const {
  ViewKind kind;
  if (!viewByName(r.schema, r.object, kind)) return;
  auto guard = instance_.lock();
  const Database* db = instance_.catalog().find(r.hasDatabase && !r.database.empty() ? r.database : currentDatabase);
  if (!db) return;
  if (viewIsPerDatabase(kind)) {
    if (auto refusal = openRefusal(*db)) raise(*refusal);
    if (!mayAccess(*db))
      raise(message(messages::DatabaseNoAccess, {login_, db->name}));
  }
  if (viewIsMsdbOnly(kind) && db->id == 4 && !hasDatabaseRole(*db, "db_datareader"))
    raise(message(messages::SelectDenied, {viewObjectName(kind), "msdb", "dbo"}));
  // SQL Server shows a login without VIEW SERVER STATE not even its own connection: it refuses the view, as it
  // refuses the groups' states. Of sys.dm_exec_sessions such a login sees its own session alone (see the view's
  // input).
  const bool serverState = kind == ViewKind::ExecConnections || kind == ViewKind::HadrReplicaStates ||
                           kind == ViewKind::HadrDatabaseReplicaStates;
  if (serverState && !mayViewServerState())
    raise(message(messages::ServerStateDenied), message(messages::NoPermission));
}

void Rights::checkReads(const Expr& expr, const std::string& currentDatabase) const {
  if (expr.select) checkReads(*expr.select, currentDatabase);
  for (const auto& a : expr.args)
    if (a) checkReads(*a, currentDatabase);
  if (expr.operand) checkReads(*expr.operand, currentDatabase);
  if (expr.elseExpr) checkReads(*expr.elseExpr, currentDatabase);
}

void Rights::checkReads(const Query& select, const std::string& currentDatabase) const {
  if (select.from) checkRead(*select.from, currentDatabase);
  if (select.top) checkReads(*select.top, currentDatabase);
  for (const auto& item : select.items)
    if (item.expr) checkReads(*item.expr, currentDatabase);
  if (select.where) checkReads(*select.where, currentDatabase);
  for (const auto& o : select.order) checkReads(*o.expr, currentDatabase);
}

Datum Rights::hasPermsByName(const std::vector<Datum>& a, const std::string& currentDatabase, int codePage) const {
  auto unsupported = [&](const std::string& what) {
    raise(message(messages::NotSupported, {"HAS_PERMS_BY_NAME " + what}));
  };
  if (a.size() > 3) unsupported("sub-securable");
  const Datum none = nullOf(intType());
  if (a[1].isNull() || a[2].isNull()) return none;
  const std::string securable = a[0].isNull() ? std::string() : convert(a[0], nvarcharType(0), codePage).str();
  const std::string securableClass = text::upper(convert(a[1], nvarcharType(60), codePage).str());
  const std::string permission = text::upper(convert(a[2], nvarcharType(128), codePage).str());
  auto answer = [](bool granted) { return intDatum(granted ? 1 : 0); };
  auto guard = instance_.lock();
  Catalog& c = instance_.catalog();

  if (securableClass == "OBJECT") {
    if (a[0].isNull()) return none;
    std::vector<std::string> parts = nameParts(securable);
    if (parts.size() > 3) return none;
    ViewKind kind;
    if (!viewByName(parts.size() >= 2 ? parts[parts.size() - 2] : std::string(), parts.back(), kind)) return none;
    const Database* db = c.find(parts.size() == 3 && !parts[0].empty() ? parts[0] : currentDatabase);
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
    const Database* db = c.find(a[0].isNull() ? currentDatabase : securable);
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

}  // namespace standin
