#include "engine/catalog/views.h"

#include "engine/catalog/availability_views.h"
#include "engine/catalog/logins.h"
#include "engine/core/text.h"

namespace standin {

namespace {

TypeSpec small() { return {SqlType::SmallInt, 0, false}; }
TypeSpec tiny() { return {SqlType::TinyInt, 0, false}; }
TypeSpec bit() { return {SqlType::Bit, 0, false}; }
TypeSpec big() { return {SqlType::BigInt, 0, false}; }

Datum s(const std::string& v, int length = 128) { return {v, nvarcharType(length)}; }
Datum i(int64_t v, TypeSpec t = intType()) { return {v, t}; }
Datum dt(int64_t millis) { return {DateTime{millis}, datetimeType()}; }

// sysdatabases.status: 8 truncate log on checkpoint (SIMPLE), 32 loading (RESTORING), 512 offline, 1024 read
// only, 4096 single user, 32768 emergency, 65536 online as a fresh database shows.
int64_t statusBits(const Database& db) {
  int64_t status = 65536;
  if (db.recovery == Recovery::Simple) status |= 8;
  if (db.state == DbState::Restoring) status |= 32;
  if (db.state == DbState::Offline) status |= 512;
  if (db.readOnly || db.isSnapshot()) status |= 1024;
  if (db.userAccess == UserAccess::Single) status |= 4096;
  if (db.state == DbState::Emergency) status |= 32768;
  return status;
}

// sys.databases.state: 0 ONLINE, 1 RESTORING, 5 EMERGENCY, 6 OFFLINE.
int64_t stateNumber(DbState s) {
  switch (s) {
    case DbState::Online: return 0;
    case DbState::Restoring: return 1;
    case DbState::Emergency: return 5;
    case DbState::Offline: return 6;
  }
  return 0;
}

}  // namespace

bool viewByName(const std::string& schema, const std::string& object, ViewKind& kind) {
  bool anySchema = schema.empty() || text::equal(schema, "dbo") || text::equal(schema, "sys");
  bool sys = text::equal(schema, "sys");
  bool dbo = schema.empty() || text::equal(schema, "dbo");
  if (text::equal(object, "sysdatabases") && anySchema) kind = ViewKind::SysDatabases;
  else if (text::equal(object, "databases") && sys) kind = ViewKind::Databases;
  else if (text::equal(object, "database_files") && sys) kind = ViewKind::DatabaseFiles;
  else if (text::equal(object, "master_files") && sys) kind = ViewKind::MasterFiles;
  else if (text::equal(object, "server_principals") && sys) kind = ViewKind::ServerPrincipals;
  else if (text::equal(object, "sql_logins") && sys) kind = ViewKind::SqlLogins;
  else if (text::equal(object, "server_role_members") && sys) kind = ViewKind::ServerRoleMembers;
  else if (text::equal(object, "dm_exec_connections") && sys) kind = ViewKind::ExecConnections;
  else if (text::equal(object, "dm_exec_sessions") && sys) kind = ViewKind::ExecSessions;
  else if (text::equal(object, "availability_groups") && sys) kind = ViewKind::AvailabilityGroups;
  else if (text::equal(object, "availability_replicas") && sys) kind = ViewKind::AvailabilityReplicas;
  else if (text::equal(object, "dm_hadr_availability_replica_states") && sys) kind = ViewKind::HadrReplicaStates;
  else if (text::equal(object, "dm_hadr_database_replica_states") && sys) kind = ViewKind::HadrDatabaseReplicaStates;
  else if (text::equal(object, "backupset") && dbo) kind = ViewKind::BackupSet;
  else if (text::equal(object, "backupmediafamily") && dbo) kind = ViewKind::BackupMediaFamily;
  else if (text::equal(object, "backupmediaset") && dbo) kind = ViewKind::BackupMediaSet;
  else if (text::equal(object, "backupfile") && dbo) kind = ViewKind::BackupFile;
  else if (text::equal(object, "restorehistory") && dbo) kind = ViewKind::RestoreHistory;
  else return false;
  return true;
}

bool viewIsPerDatabase(ViewKind kind) { return kind == ViewKind::DatabaseFiles; }
bool viewIsMsdbOnly(ViewKind kind) {
  return kind == ViewKind::BackupSet || kind == ViewKind::BackupMediaFamily || kind == ViewKind::BackupMediaSet ||
         kind == ViewKind::BackupFile || kind == ViewKind::RestoreHistory;
}

const char* viewObjectName(ViewKind kind) {
  switch (kind) {
    case ViewKind::SysDatabases: return "sysdatabases";
    case ViewKind::Databases: return "databases";
    case ViewKind::DatabaseFiles: return "database_files";
    case ViewKind::MasterFiles: return "master_files";
    case ViewKind::BackupSet: return "backupset";
    case ViewKind::BackupMediaFamily: return "backupmediafamily";
    case ViewKind::ServerPrincipals: return "server_principals";
    case ViewKind::SqlLogins: return "sql_logins";
    case ViewKind::ServerRoleMembers: return "server_role_members";
    case ViewKind::BackupMediaSet: return "backupmediaset";
    case ViewKind::BackupFile: return "backupfile";
    case ViewKind::RestoreHistory: return "restorehistory";
    case ViewKind::ExecConnections: return "dm_exec_connections";
    case ViewKind::ExecSessions: return "dm_exec_sessions";
    case ViewKind::AvailabilityGroups: return "availability_groups";
    case ViewKind::AvailabilityReplicas: return "availability_replicas";
    case ViewKind::HadrReplicaStates: return "dm_hadr_availability_replica_states";
    case ViewKind::HadrDatabaseReplicaStates: return "dm_hadr_database_replica_states";
  }
  return "";
}

namespace {

// The databases the query asked for by name, or else all of them.
std::vector<const Database*> shownDatabases(const Catalog& catalog, const ViewInput& input) {
  if (input.databases) return *input.databases;
  std::vector<const Database*> all;
  for (const auto& d : catalog.databases()) all.push_back(&d);
  return all;
}

RowSet sysdatabasesRows(const std::vector<const Database*>& shown) {
  RowSet r;
  r.columns = {{"name", nvarcharType(128)},   {"dbid", small()},        {"mode", small()},
               {"status", intType()},         {"status2", intType()},   {"crdate", datetimeType()},
               {"reserved", datetimeType()},  {"category", intType()},  {"cmptlevel", tiny()},
               {"filename", nvarcharType(260)}, {"version", small()}};
  for (const Database* p : shown) {
    const Database& d = *p;
    r.rows.push_back({s(d.name), i(d.id, small()), i(0, small()), i(statusBits(d)), i(1090519040), dt(d.created),
                      dt(0), i(0), i(150, tiny()), s(d.files.front().physicalName, 260), i(904, small())});
  }
  return r;
}

RowSet databasesRows(const Catalog& catalog, const std::vector<const Database*>& shown, const std::string& serverName) {
  RowSet r;
  r.columns = {{"name", nvarcharType(128)},          {"database_id", intType()},
               {"create_date", datetimeType()},      {"compatibility_level", tiny()},
               {"collation_name", nvarcharType(128)}, {"user_access_desc", nvarcharType(60)},
               {"is_read_only", bit()},              {"state", tiny()},
               {"state_desc", nvarcharType(60)},     {"recovery_model", tiny()},
               {"recovery_model_desc", nvarcharType(60)}, {"log_reuse_wait_desc", nvarcharType(60)},
               {"source_database_id", intType()}, {"replica_id", nvarcharType(36)},
               {"group_database_id", nvarcharType(36)}};
  for (const Database* p : shown) {
    const Database& d = *p;
    int model = d.recovery == Recovery::Full ? 1 : d.recovery == Recovery::BulkLogged ? 2 : 3;
    bool waitsForBackup = d.recovery != Recovery::Simple && d.logChain;
    const bool waitsForReplicas = membershipOf(catalog.availabilityGroups, d.name).logHeldForSecondaries();
    const char* logReuseWait = waitsForReplicas ? "AVAILABILITY_REPLICA" : waitsForBackup ? "LOG_BACKUP" : "NOTHING";
    // A snapshot is read-only by its nature, and has no source of its own: NULL.
    r.rows.push_back({s(d.name), i(d.id), dt(d.created), i(150, tiny()), s("SQL_Latin1_General_CP1_CI_AS"),
                      s(userAccessName(d.userAccess), 60), i(d.readOnly || d.isSnapshot(), bit()),
                      i(stateNumber(d.state), tiny()), s(stateName(d.state), 60), i(model, tiny()),
                      s(recoveryName(d.recovery), 60), s(logReuseWait, 60),
                      d.isSnapshot() ? i(d.sourceDatabaseId) : nullOf(intType()),
                      localReplicaId(catalog, d, serverName), groupDatabaseId(catalog, d)});
  }
  return r;
}

// sys.database_files of one database, or sys.master_files of several, which names each file's database first.
RowSet fileRows(const std::vector<const Database*>& shown, bool master) {
  RowSet r;
  if (master) r.columns.push_back({"database_id", intType()});
  for (const ViewColumn& col : std::vector<ViewColumn>{{"file_id", intType()},
                                                       {"type", tiny()},
                                                       {"type_desc", nvarcharType(60)},
                                                       {"data_space_id", intType()},
                                                       {"name", nvarcharType(128)},
                                                       {"physical_name", nvarcharType(260)},
                                                       {"state", tiny()},
                                                       {"state_desc", nvarcharType(60)},
                                                       {"size", intType()},
                                                       {"max_size", intType()},
                                                       {"growth", intType()},
                                                       {"is_percent_growth", bit()}})
    r.columns.push_back(col);
  for (const Database* d : shown) {
    for (const auto& f : d->files) {
      bool log = f.type == FileType::Log;
      std::vector<Datum> row;
      if (master) row.push_back(i(d->id));
      for (Datum v : {i(f.fileId), i(log ? 1 : 0, tiny()), s(log ? "LOG" : "ROWS", 60), i(log ? 0 : 1), s(f.name),
                      s(f.physicalName, 260), i(d->isOpen() ? 0 : stateNumber(d->state), tiny()),
                      s(d->isOpen() ? "ONLINE" : stateName(d->state), 60), i(f.size), i(log ? 268435456 : -1),
                      i(8192), i(0, bit())})
        row.push_back(v);
      r.rows.push_back(row);
    }
  }
  return r;
}

RowSet backupSetRows(const std::vector<BackupRecord>& history, const std::string& serverName) {
  RowSet r;
  r.columns = {{"backup_set_id", intType()},         {"media_set_id", intType()},
               {"database_name", nvarcharType(128)}, {"server_name", nvarcharType(128)},
               {"type", varcharType(1)},             {"backup_start_date", datetimeType()},
               {"backup_finish_date", datetimeType()}, {"first_lsn", big()},
               {"last_lsn", big()},                  {"is_copy_only", bit()},
               {"recovery_model", nvarcharType(60)}, {"position", intType()},
               {"backup_size", big()},               {"checkpoint_lsn", big()},
               {"database_backup_lsn", big()},       {"differential_base_lsn", big()},
               {"has_backup_checksums", bit()},      {"is_damaged", bit()}};
  // The LSNs are numeric(25,0) in SQL Server; the stand-in's wire has no numeric, and sends them as bigint. A set
  // whose file was damaged afterwards is not known to the history: is_damaged tells only what BACKUP met.
  for (const auto& b : history)
    r.rows.push_back({i(b.id), i(b.id), s(b.database), s(serverName), {std::string(1, b.type), varcharType(1)},
                      dt(b.start), dt(b.finish), i(b.firstLsn, big()), i(b.lastLsn, big()), i(b.copyOnly, bit()),
                      s(b.recovery, 60), i(b.position), i(b.pages * 8192, big()), i(b.checkpointLsn, big()),
                      i(b.databaseBackupLsn, big()),
                      b.type == 'I' ? i(b.databaseBackupLsn, big()) : nullOf(big()), i(b.hasChecksums, bit()),
                      i(0, bit())});
  return r;
}

RowSet backupMediaFamilyRows(const std::vector<BackupRecord>& history) {
  RowSet r;
  r.columns = {{"media_set_id", intType()},
               {"family_sequence_number", tiny()},
               {"physical_device_name", nvarcharType(260)},
               {"device_type", tiny()}};
  for (const auto& b : history) r.rows.push_back({i(b.id), i(1, tiny()), s(b.device, 260), i(2, tiny())});
  return r;
}

// Every connection comes over TCP and speaks TDS, through SQL Server's default endpoint for it ("TSQL Default
// TCP", 4); encrypt_option is TRUE only when all of it after the login is inside TLS. The addresses are varchar(48)
// as SQL Server types them.
RowSet connectionRows(const std::vector<SessionConnection>& connections) {
  RowSet r;
  r.columns = {{"session_id", intType()},          {"most_recent_session_id", intType()},
               {"connect_time", datetimeType()},   {"net_transport", nvarcharType(40)},
               {"protocol_type", nvarcharType(40)}, {"endpoint_id", intType()},
               {"encrypt_option", nvarcharType(40)}, {"auth_scheme", nvarcharType(40)},
               {"node_affinity", small()},         {"client_net_address", varcharType(48)},
               {"client_tcp_port", intType()},     {"local_net_address", varcharType(48)},
               {"local_tcp_port", intType()}};
  auto address = [](const std::string& a) { return a.empty() ? nullOf(varcharType(48)) : Datum{a, varcharType(48)}; };
  auto port = [](int p) { return p == 0 ? nullOf(intType()) : i(p); };
  for (const auto& c : connections)
    r.rows.push_back({i(c.spid), i(c.spid), dt(c.connectTime), s("TCP", 40), s("TSQL", 40), i(4),
                      s(c.facts.encrypted ? "TRUE" : "FALSE", 40), s(c.facts.authScheme, 40), i(0, small()),
                      address(c.facts.clientAddress), port(c.facts.clientPort), address(c.facts.localAddress),
                      port(c.facts.localPort)});
  return r;
}

// Every session here is a user's, signed in to the server itself (authenticating_database_id 1, master) under the
// login it still runs as. The reader's session is running; the stand-in does not follow the others' batches and
// shows them sleeping, as an idle session is. A name LOGIN7 left empty is shown empty, as SQL Server shows what the
// client sent. nt_domain and nt_user_name are a Windows login's two halves; NULL for a SQL login, as the
// documentation has them for users outside a domain.
RowSet sessionRows(const Catalog& catalog, const std::vector<SessionConnection>& sessions, int readerSpid) {
  RowSet r;
  r.columns = {{"session_id", small()},
               {"login_time", datetimeType()},
               {"host_name", nvarcharType(128)},
               {"program_name", nvarcharType(128)},
               {"host_process_id", intType()},
               {"client_interface_name", nvarcharType(32)},
               {"login_name", nvarcharType(128)},
               {"nt_domain", nvarcharType(128)},
               {"nt_user_name", nvarcharType(128)},
               {"status", nvarcharType(30)},
               {"database_id", small()},
               {"authenticating_database_id", intType()},
               {"original_login_name", nvarcharType(128)},
               {"is_user_process", bit()}};
  for (const auto& c : sessions) {
    const Database* db = catalog.find(c.database);
    const bool windows = c.facts.authScheme != "SQL" && isWindowsLoginName(c.login);
    const size_t slash = c.login.find('\\');
    r.rows.push_back({i(c.spid, small()), dt(c.connectTime), s(c.facts.hostName), s(c.facts.programName),
                      i(c.facts.hostProcessId), s(c.facts.clientInterface, 32), s(c.login),
                      windows ? s(c.login.substr(0, slash)) : nullOf(nvarcharType(128)),
                      windows ? s(c.login.substr(slash + 1)) : nullOf(nvarcharType(128)),
                      s(c.spid == readerSpid ? "running" : "sleeping", 30), db ? i(db->id, small()) : nullOf(small()),
                      i(1), s(c.login), i(1, bit())});
  }
  return r;
}

// One media set for each backup: a file of the stand-in is one family, and a backup written to it with NOINIT is a
// media set of its own in the history as SQL Server's are, one per BACKUP statement.
RowSet backupMediaSetRows(const std::vector<BackupRecord>& history) {
  RowSet r;
  r.columns = {{"media_set_id", intType()},        {"media_uuid", nvarcharType(36)},
               {"media_family_count", tiny()},     {"name", nvarcharType(128)},
               {"description", nvarcharType(255)}, {"software_name", nvarcharType(128)},
               {"software_vendor_id", intType()},  {"MTF_major_version", tiny()},
               {"mirror_count", tiny()},           {"is_password_protected", bit()},
               {"is_compressed", bit()},           {"is_encrypted", bit()}};
  for (const auto& b : history)
    r.rows.push_back({i(b.id), nullOf(nvarcharType(36)), i(1, tiny()), nullOf(nvarcharType(128)),
                      nullOf(nvarcharType(255)), s("Microsoft SQL Server"), i(4608), i(1, tiny()), i(1, tiny()),
                      i(0, bit()), i(0, bit()), i(0, bit())});
  return r;
}

// One row for each file the backup read: D for data, L for the log.
RowSet backupFileRows(const std::vector<BackupRecord>& history) {
  RowSet r;
  r.columns = {{"backup_set_id", intType()},     {"first_family_number", tiny()},
               {"first_media_number", small()},  {"filegroup_name", nvarcharType(128)},
               {"page_size", intType()},         {"file_number", big()},
               {"backed_up_page_count", big()},  {"file_type", varcharType(1)},
               {"source_file_block_size", big()}, {"file_size", big()},
               {"logical_name", nvarcharType(128)}, {"physical_drive", nvarcharType(260)},
               {"physical_name", nvarcharType(260)}, {"state", tiny()},
               {"state_desc", nvarcharType(64)}, {"is_readonly", bit()},
               {"is_present", bit()}};
  for (const auto& b : history)
    for (const auto& f : b.files) {
      const bool log = f.type == FileType::Log;
      const std::string drive = f.physicalName.size() >= 3 && f.physicalName[1] == ':' ? f.physicalName.substr(0, 3)
                                                                                      : std::string();
      r.rows.push_back({i(b.id), i(1, tiny()), i(1, small()), log ? nullOf(nvarcharType(128)) : s("PRIMARY"),
                        i(8192), i(f.fileId, big()), i(f.size, big()), {std::string(log ? "L" : "D"), varcharType(1)},
                        i(512, big()), i(f.size * 8192, big()), s(f.name), s(drive, 260), s(f.physicalName, 260),
                        i(0, tiny()), s("ONLINE", 64), i(0, bit()), i(1, bit())});
    }
  return r;
}

RowSet restoreHistoryRows(const std::vector<RestoreRecord>& restores) {
  RowSet r;
  r.columns = {{"restore_history_id", intType()},         {"restore_date", datetimeType()},
               {"destination_database_name", nvarcharType(128)}, {"user_name", nvarcharType(128)},
               {"backup_set_id", intType()},              {"restore_type", varcharType(1)},
               {"replace", bit()},                        {"recovery", bit()},
               {"restart", bit()},                        {"stop_at", datetimeType()},
               {"device_count", tiny()},                  {"stop_at_mark_name", nvarcharType(128)},
               {"stop_before", bit()}};
  for (const auto& h : restores)
    r.rows.push_back({i(h.id), dt(h.date), s(h.destination), s(h.user), i(h.backupSetId),
                      {std::string(1, h.type), varcharType(1)}, i(h.replace, bit()), i(h.recovery, bit()),
                      i(0, bit()), nullOf(datetimeType()), i(1, tiny()), nullOf(nvarcharType(128)), nullOf(bit())});
  return r;
}

}  // namespace

RowSet viewRows(const Catalog& catalog, ViewKind kind, const ViewInput& input) {
  switch (kind) {
    case ViewKind::SysDatabases: return sysdatabasesRows(shownDatabases(catalog, input));
    case ViewKind::Databases: return databasesRows(catalog, shownDatabases(catalog, input), input.serverName);
    case ViewKind::MasterFiles: return fileRows(shownDatabases(catalog, input), true);
    case ViewKind::DatabaseFiles:
      return fileRows(input.current ? std::vector<const Database*>{input.current} : std::vector<const Database*>{},
                      false);
    case ViewKind::BackupSet: return backupSetRows(input.history, catalog.serverName);
    case ViewKind::BackupMediaFamily: return backupMediaFamilyRows(input.history);
    case ViewKind::BackupMediaSet: return backupMediaSetRows(input.history);
    case ViewKind::BackupFile: return backupFileRows(input.history);
    case ViewKind::RestoreHistory: return restoreHistoryRows(input.restores);
    case ViewKind::ServerPrincipals: return serverPrincipalRows(input.logins);
    case ViewKind::SqlLogins: return sqlLoginRows(input.logins);
    case ViewKind::ServerRoleMembers: return serverRoleMemberRows(input.logins);
    case ViewKind::ExecConnections: return connectionRows(input.connections);
    case ViewKind::ExecSessions: return sessionRows(catalog, input.connections, input.readerSpid);
    case ViewKind::AvailabilityGroups: return availabilityGroupRows(catalog);
    case ViewKind::AvailabilityReplicas: return availabilityReplicaRows(catalog);
    case ViewKind::HadrReplicaStates: return replicaStateRows(catalog, input.serverName);
    case ViewKind::HadrDatabaseReplicaStates: return databaseReplicaStateRows(catalog, input.serverName);
  }
  return {};
}

}  // namespace standin
