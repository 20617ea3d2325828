#pragma once
// Who may do what: a login's server role, its access to databases and its database roles, the rights that reading
// the catalog views needs, and HAS_PERMS_BY_NAME.

#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/instance.h"
#include "engine/syntax/ast.h"

namespace standin {

class Rights {
 public:
  // session: the one asking, if any; it does not count as another user of a single-user database.
  Rights(Instance& instance, std::string login, const SessionState* session = nullptr)
      : instance_(instance), login_(std::move(login)), session_(session) {}

  bool isSysadmin() const;
  // sysadmin, or dbcreator: CREATE DATABASE, RESTORE, and reading what a backup file holds.
  bool mayCreateDatabases() const;
  bool mayAccess(const Database& db) const;
  // Why the database cannot be opened now, whatever the login's rights: its state (stateRefusal), or a secondary
  // replica that takes no queries (976, 978). Nothing when it can.
  std::optional<Message> openRefusal(const Database& db) const;
  // OFFLINE (942), RESTORING (927), or SINGLE_USER with another session in it (924): what a backup, which reads
  // no data through queries, meets as well.
  std::optional<Message> stateRefusal(const Database& db) const;
  // sysadmin holds every right in every database, and db_owner every right in its own.
  bool hasDatabaseRole(const Database& db, const std::string& role) const;
  // VIEW SERVER STATE: sysadmin holds it, any other login when it was granted it.
  bool mayViewServerState() const;
  // The logins sys.server_principals shows: every one to sysadmin, to any other login itself and sa, the system
  // login (the server roles are shown to all).
  std::vector<const Login*> visibleLogins() const;

  // SQL Server checks the rights on everything a statement reads before it runs it: a condition fails as a whole
  // when one of its subqueries may not be read, even where another part of it would decide the condition alone.
  // Throw SqlError. currentDatabase: where names without a database are found.
  void checkReads(const Expr& expr, const std::string& currentDatabase) const;
  void checkReads(const Query& select, const std::string& currentDatabase) const;
  void checkRead(const TableRef& table, const std::string& currentDatabase) const;

  // HAS_PERMS_BY_NAME(securable, class, permission) for the classes OBJECT (the catalog views) and DATABASE: 1 or
  // 0, NULL for a securable that does not exist or a permission that its class does not have.
  Datum hasPermsByName(const std::vector<Datum>& args, const std::string& currentDatabase, int codePage) const;

 private:
  Instance& instance_;
  std::string login_;
  const SessionState* session_;
};

}  // namespace standin
