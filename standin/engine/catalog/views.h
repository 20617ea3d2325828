#pragma once
// The catalog views a client can select from: master..sysdatabases, sys.databases, sys.database_files,
// sys.master_files, sys.server_principals, and msdb's backup history: dbo.backupset, backupmediaset,
// backupmediafamily, backupfile and restorehistory; the availability groups' views (availability_views.h); and the
// dynamic management views sys.dm_exec_sessions, sys.dm_exec_connections and those of the groups' states.

#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/core/value.h"

namespace standin {

struct ViewColumn {
  std::string name;
  TypeSpec type;
};

struct RowSet {
  std::vector<ViewColumn> columns;
  std::vector<std::vector<Datum>> rows;
};

enum class ViewKind {
  SysDatabases, Databases, DatabaseFiles, MasterFiles, BackupSet, BackupMediaFamily, ServerPrincipals,
  BackupMediaSet, BackupFile, RestoreHistory, ExecConnections, ExecSessions, SqlLogins, ServerRoleMembers,
  AvailabilityGroups, AvailabilityReplicas, HadrReplicaStates, HadrDatabaseReplicaStates
};

// The view that a name addresses, judged by its schema and object parts alone; false when there is none.
bool viewByName(const std::string& schema, const std::string& object, ViewKind& kind);
// Whether the view exists only in one database (msdb) or in each (database_files), or everywhere.
bool viewIsPerDatabase(ViewKind kind);
bool viewIsMsdbOnly(ViewKind kind);
// The view's own name, as SQL Server names it in messages: "backupmediafamily", "database_files", …
const char* viewObjectName(ViewKind kind);

// What a view's rows are made from, beyond the catalog's options.
struct ViewInput {
  const Database* current = nullptr;  // whose sys.database_files is read
  // The databases that sysdatabases, sys.databases and sys.master_files show, in the catalog's order; all of them
  // when absent.
  std::optional<std::vector<const Database*>> databases;
  std::vector<BackupRecord> history;  // what msdb's views of backups show
  std::vector<RestoreRecord> restores;  // what restorehistory shows
  std::vector<const Login*> logins;   // what sys.server_principals, sql_logins and server_role_members show
  std::vector<SessionConnection> connections;  // what sys.dm_exec_connections and sys.dm_exec_sessions show
  int readerSpid = 0;  // the session that reads the view, which alone is running
  std::string serverName;  // @@SERVERNAME: which replica of a group is this server's
};

RowSet viewRows(const Catalog& catalog, ViewKind kind, const ViewInput& input);

}  // namespace standin
