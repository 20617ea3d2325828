#include "engine/catalog/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/VariadicBind.h>

#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/text.h"
#include "engine/core/types.h"

namespace standin {

namespace fs = std::filesystem;

namespace {

// Written into every store; a file without it is not one of this server's. Format 1 kept only whether a database
// was offline, and no server roles but sysadmin; format 2 no damaged pages, no backup's details beyond its first
// columns and no restore history; format 3 no login settings (login_settings.h). An earlier store is brought to
// the current form when it is opened.
constexpr int StoreFormat = 4;

const char* const Schema[] = {
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value) WITHOUT ROWID",
    "CREATE TABLE databases (id INTEGER PRIMARY KEY, name TEXT NOT NULL, recovery TEXT NOT NULL, "
    "state TEXT NOT NULL, read_only INTEGER NOT NULL, user_access TEXT NOT NULL, "
    "source_database_id INTEGER NOT NULL, created INTEGER NOT NULL, full_base INTEGER NOT NULL, "
    "log_chain INTEGER NOT NULL, lsn INTEGER NOT NULL, differential_base_lsn INTEGER NOT NULL, "
    "log_chain_lsn INTEGER NOT NULL, family_guid TEXT NOT NULL, damaged_pages TEXT NOT NULL DEFAULT '[]', "
    "standby INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE files (database_id INTEGER NOT NULL, file_id INTEGER NOT NULL, type TEXT NOT NULL, "
    "name TEXT NOT NULL, physical_name TEXT NOT NULL, size INTEGER NOT NULL, used INTEGER NOT NULL, "
    "minimum_size INTEGER NOT NULL, PRIMARY KEY (database_id, file_id)) WITHOUT ROWID",
    "CREATE TABLE users (database_id INTEGER NOT NULL, name TEXT NOT NULL, login TEXT NOT NULL, "
    "roles TEXT NOT NULL, UNIQUE (database_id, name))",
    "CREATE TABLE logins (name TEXT NOT NULL UNIQUE, scheme TEXT NOT NULL, iterations INTEGER NOT NULL, "
    "salt TEXT NOT NULL, hash TEXT NOT NULL, sysadmin INTEGER NOT NULL, dbcreator INTEGER NOT NULL, "
    "settings TEXT NOT NULL DEFAULT '{}')",
    "CREATE TABLE backups (id INTEGER PRIMARY KEY, database_name TEXT NOT NULL, type TEXT NOT NULL, "
    "start INTEGER NOT NULL, finish INTEGER NOT NULL, first_lsn INTEGER NOT NULL, last_lsn INTEGER NOT NULL, "
    "copy_only INTEGER NOT NULL, device TEXT NOT NULL, device_key TEXT NOT NULL, recovery TEXT NOT NULL, "
    "details TEXT NOT NULL DEFAULT '{}', database_key TEXT NOT NULL DEFAULT '')",
    // The history check before each backup asks for one file name, the verify batch for one database's sets.
    "CREATE INDEX backups_by_device ON backups (device_key)",
    "CREATE INDEX backups_by_database ON backups (database_key)",
    "CREATE TABLE restores (id INTEGER PRIMARY KEY, date INTEGER NOT NULL, destination TEXT NOT NULL, "
    "user_name TEXT NOT NULL, backup_set_id INTEGER NOT NULL, type TEXT NOT NULL, replace INTEGER NOT NULL, "
    "recovery INTEGER NOT NULL)",
};

// From format 1: the state in place of the offline flag, the user access, the snapshot's source, the chain's
// positions (a log chain goes on from where the log stands), the family GUID and dbcreator.
const char* const FromFormat1[] = {
    "ALTER TABLE databases ADD COLUMN state TEXT NOT NULL DEFAULT 'ONLINE'",
    "UPDATE databases SET state = 'OFFLINE' WHERE offline <> 0",
    "ALTER TABLE databases DROP COLUMN offline",
    "ALTER TABLE databases ADD COLUMN user_access TEXT NOT NULL DEFAULT 'MULTI_USER'",
    "ALTER TABLE databases ADD COLUMN source_database_id INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE databases ADD COLUMN differential_base_lsn INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE databases ADD COLUMN log_chain_lsn INTEGER NOT NULL DEFAULT 0",
    "UPDATE databases SET log_chain_lsn = lsn",
    "ALTER TABLE databases ADD COLUMN family_guid TEXT NOT NULL DEFAULT ''",
    "UPDATE databases SET family_guid = upper(hex(randomblob(16)))",
    "ALTER TABLE logins ADD COLUMN dbcreator INTEGER NOT NULL DEFAULT 0",
    "UPDATE meta SET value = 2 WHERE key = 'format'",
};

// From format 2: damaged pages, a backup's details and its database's key, and the restore history.
const char* const FromFormat2[] = {
    "ALTER TABLE databases ADD COLUMN damaged_pages TEXT NOT NULL DEFAULT '[]'",
    "ALTER TABLE databases ADD COLUMN standby INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE backups ADD COLUMN details TEXT NOT NULL DEFAULT '{}'",
    "ALTER TABLE backups ADD COLUMN database_key TEXT NOT NULL DEFAULT ''",
    "CREATE INDEX backups_by_database ON backups (database_key)",
    "CREATE TABLE restores (id INTEGER PRIMARY KEY, date INTEGER NOT NULL, destination TEXT NOT NULL, "
    "user_name TEXT NOT NULL, backup_set_id INTEGER NOT NULL, type TEXT NOT NULL, replace INTEGER NOT NULL, "
    "recovery INTEGER NOT NULL)",
    "UPDATE meta SET value = 3 WHERE key = 'format'",
};

// From format 3: the login's settings, which take their defaults until the server numbers the logins.
const char* const FromFormat3[] = {
    "ALTER TABLE logins ADD COLUMN settings TEXT NOT NULL DEFAULT '{}'",
    "UPDATE meta SET value = 4 WHERE key = 'format'",
};

const char* const InsertDatabaseSql =
    "INSERT OR REPLACE INTO databases (id, name, recovery, state, read_only, user_access, source_database_id, "
    "created, full_base, log_chain, lsn, differential_base_lsn, log_chain_lsn, family_guid, damaged_pages, "
    "standby) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const InsertFileSql =
    "INSERT OR REPLACE INTO files (database_id, file_id, type, name, physical_name, size, used, minimum_size) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
// Users and logins keep the order they were made in (their rowid), also when they change.
const char* const InsertUserSql =
    "INSERT INTO users (database_id, name, login, roles) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (database_id, name) DO UPDATE SET login = excluded.login, roles = excluded.roles";
const char* const InsertLoginSql =
    "INSERT INTO logins (name, scheme, iterations, salt, hash, sysadmin, dbcreator, settings) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (name) DO UPDATE SET scheme = excluded.scheme, iterations = excluded.iterations, "
    "salt = excluded.salt, hash = excluded.hash, sysadmin = excluded.sysadmin, dbcreator = excluded.dbcreator, "
    "settings = excluded.settings";
const char* const InsertBackupSql =
    "INSERT INTO backups (id, database_name, type, start, finish, first_lsn, last_lsn, copy_only, device, "
    "device_key, recovery, details, database_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const InsertRestoreSql =
    "INSERT INTO restores (id, date, destination, user_name, backup_set_id, type, replace, recovery) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
const char* const AllRestoresSql =
    "SELECT id, date, destination, user_name, backup_set_id, type, replace, recovery FROM restores ORDER BY id";
const char* const SetMetaSql = "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)";
#define BACKUP_COLUMNS \
  "SELECT id, database_name, type, start, finish, first_lsn, last_lsn, copy_only, device, recovery, details FROM backups "
const char* const AllBackupsSql = BACKUP_COLUMNS "ORDER BY id";
const char* const DeviceLookupSql = BACKUP_COLUMNS "WHERE device_key = ? ORDER BY id";
const char* const DatabaseLookupSql = BACKUP_COLUMNS "WHERE database_key = ? ORDER BY id";
const char* const IdLookupSql = BACKUP_COLUMNS "WHERE id = ?";
#undef BACKUP_COLUMNS

StateError damaged(const fs::path& file, const std::string& why) {
  return StateError("the state store " + file.string() + " cannot be used (" + why +
                    "); it is left as it is: restore it from a copy, or move it away to start afresh");
}

Recovery storedRecovery(const std::string& s) {
  if (s == "SIMPLE") return Recovery::Simple;
  if (s == "BULK_LOGGED") return Recovery::BulkLogged;
  return Recovery::Full;
}

DbState storedState(const std::string& s) {
  if (s == "OFFLINE") return DbState::Offline;
  if (s == "RESTORING") return DbState::Restoring;
  if (s == "EMERGENCY") return DbState::Emergency;
  return DbState::Online;
}

std::string joinRoles(const std::set<std::string>& roles) {
  std::string out;
  for (const auto& r : roles) out += (out.empty() ? "" : ",") + r;
  return out;
}

std::set<std::string> splitRoles(const std::string& s) {
  std::set<std::string> roles;
  size_t from = 0;
  while (from < s.size()) {
    size_t comma = s.find(',', from);
    if (comma == std::string::npos) comma = s.size();
    roles.insert(s.substr(from, comma - from));
    from = comma + 1;
  }
  return roles;
}

void bindDatabase(SQLite::Statement& st, const Database& db) {
  SQLite::bind(st, db.id, db.name, std::string(recoveryName(db.recovery)), std::string(stateName(db.state)),
               int{db.readOnly}, std::string(userAccessName(db.userAccess)), db.sourceDatabaseId, db.created,
               int{db.fullBase}, int{db.logChain}, db.lsn, db.differentialBaseLsn, db.logChainLsn, db.familyGuid,
               nlohmann::json(db.damagedPages).dump(), int{db.standby});
}

void bindFile(SQLite::Statement& st, int databaseId, const DbFile& f) {
  SQLite::bind(st, databaseId, f.fileId, std::string(f.type == FileType::Log ? "LOG" : "ROWS"), f.name,
               f.physicalName, f.size, f.used, f.minimumSize);
}

void bindUser(SQLite::Statement& st, int databaseId, const DbUser& u) {
  SQLite::bind(st, databaseId, u.name, u.login, joinRoles(u.roles));
}

// A Windows login keeps no password: its row says so in the scheme, with an empty salt and hash.
constexpr const char* WindowsScheme = "WINDOWS";

std::string schemeColumn(const Login& l) {
  if (l.kind == LoginKind::Windows) return WindowsScheme;
  return l.password.scheme == PasswordScheme::SaltedSha256 ? "SHA-256" : "PBKDF2-HMAC-SHA256";
}

void bindLogin(SQLite::Statement& st, const Login& l) {
  SQLite::bind(st, l.name, schemeColumn(l), l.password.iterations, l.password.salt, l.password.hash,
               int{l.sysadmin}, int{l.dbcreator}, toJson(l.settings).dump());
}

void bindBackup(SQLite::Statement& st, const BackupRecord& b) {
  SQLite::bind(st, b.id, b.database, std::string(1, b.type), b.start, b.finish, b.firstLsn, b.lastLsn,
               int{b.copyOnly}, b.device, nameKey(b.device), b.recovery, backupDetails(b).dump(), nameKey(b.database));
}

void bindRestore(SQLite::Statement& st, const RestoreRecord& r) {
  SQLite::bind(st, r.id, r.date, r.destination, r.user, r.backupSetId, std::string(1, r.type), int{r.replace},
               int{r.recovery});
}

RestoreRecord restoreFrom(SQLite::Statement& st) {
  return {st.getColumn(0).getInt(),          st.getColumn(1).getInt64(),
          st.getColumn(2).getString(),       st.getColumn(3).getString(),
          st.getColumn(4).getInt(),          st.getColumn(5).getString().at(0),
          st.getColumn(6).getInt() != 0,     st.getColumn(7).getInt() != 0};
}

void run(SQLite::Statement& st) {
  st.exec();
  st.reset();
}

BackupRecord backupFrom(SQLite::Statement& st) {
  BackupRecord b;
  b.id = st.getColumn(0).getInt();
  b.database = st.getColumn(1).getString();
  b.type = st.getColumn(2).getString().at(0);
  b.start = st.getColumn(3).getInt64();
  b.finish = st.getColumn(4).getInt64();
  b.firstLsn = st.getColumn(5).getInt64();
  b.lastLsn = st.getColumn(6).getInt64();
  b.copyOnly = st.getColumn(7).getInt() != 0;
  b.device = st.getColumn(8).getString();
  b.recovery = st.getColumn(9).getString();
  readBackupDetails(nlohmann::json::parse(st.getColumn(10).getString()), b);
  return b;
}

Catalog readCatalog(SQLite::Database& db) {
  Catalog c;
  {
    SQLite::Statement meta(db, "SELECT key, value FROM meta");
    while (meta.executeStep()) {
      const std::string key = meta.getColumn(0).getString();
      if (key == "serverName") c.serverName = meta.getColumn(1).getString();
      else if (key == "codePage") c.codePage = meta.getColumn(1).getInt();
      else if (key == "nextDatabaseId") c.nextDatabaseId = meta.getColumn(1).getInt();
      else if (key == "availabilityGroups")
        c.availabilityGroups = groupsFromJson(nlohmann::json::parse(meta.getColumn(1).getString(), nullptr, false));
    }
  }
  std::map<int, Database> byId;
  SQLite::Statement databases(db, "SELECT id, name, recovery, state, read_only, user_access, source_database_id, "
                                  "created, full_base, log_chain, lsn, differential_base_lsn, log_chain_lsn, "
                                  "family_guid, damaged_pages, standby FROM databases ORDER BY rowid");
  std::vector<int> order;
  while (databases.executeStep()) {
    Database d;
    d.id = databases.getColumn(0).getInt();
    d.name = databases.getColumn(1).getString();
    d.recovery = storedRecovery(databases.getColumn(2).getString());
    d.state = storedState(databases.getColumn(3).getString());
    d.readOnly = databases.getColumn(4).getInt() != 0;
    d.userAccess = databases.getColumn(5).getString() == "SINGLE_USER" ? UserAccess::Single : UserAccess::Multi;
    d.sourceDatabaseId = databases.getColumn(6).getInt();
    d.created = databases.getColumn(7).getInt64();
    d.fullBase = databases.getColumn(8).getInt() != 0;
    d.logChain = databases.getColumn(9).getInt() != 0;
    d.lsn = databases.getColumn(10).getInt64();
    d.differentialBaseLsn = databases.getColumn(11).getInt64();
    d.logChainLsn = databases.getColumn(12).getInt64();
    d.familyGuid = databases.getColumn(13).getString();
    d.damagedPages = nlohmann::json::parse(databases.getColumn(14).getString()).get<std::vector<int64_t>>();
    d.standby = databases.getColumn(15).getInt() != 0;
    order.push_back(d.id);
    byId.emplace(d.id, std::move(d));
  }
  SQLite::Statement files(db, "SELECT database_id, file_id, type, name, physical_name, size, used, minimum_size "
                              "FROM files ORDER BY database_id, file_id");
  while (files.executeStep()) {
    auto it = byId.find(files.getColumn(0).getInt());
    if (it == byId.end()) continue;
    DbFile f;
    f.fileId = files.getColumn(1).getInt();
    f.type = files.getColumn(2).getString() == "LOG" ? FileType::Log : FileType::Rows;
    f.name = files.getColumn(3).getString();
    f.physicalName = files.getColumn(4).getString();
    f.size = files.getColumn(5).getInt64();
    f.used = files.getColumn(6).getInt64();
    f.minimumSize = files.getColumn(7).getInt64();
    it->second.files.push_back(f);
  }
  SQLite::Statement users(db, "SELECT database_id, name, login, roles FROM users ORDER BY rowid");
  while (users.executeStep()) {
    auto it = byId.find(users.getColumn(0).getInt());
    if (it == byId.end()) continue;
    it->second.users.push_back(
        {users.getColumn(1).getString(), users.getColumn(2).getString(), splitRoles(users.getColumn(3).getString())});
  }
  for (int id : order) c.add(std::move(byId.at(id)));
  SQLite::Statement logins(db, "SELECT name, scheme, iterations, salt, hash, sysadmin, dbcreator, settings FROM logins "
                              "ORDER BY rowid");
  while (logins.executeStep()) {
    Login l;
    l.name = logins.getColumn(0).getString();
    const std::string scheme = logins.getColumn(1).getString();
    if (scheme == WindowsScheme) l.kind = LoginKind::Windows;
    l.password.scheme = scheme == "SHA-256" ? PasswordScheme::SaltedSha256 : PasswordScheme::Pbkdf2Sha256;
    l.password.iterations = logins.getColumn(2).getInt();
    l.password.salt = logins.getColumn(3).getString();
    l.password.hash = logins.getColumn(4).getString();
    l.sysadmin = logins.getColumn(5).getInt() != 0;
    l.dbcreator = logins.getColumn(6).getInt() != 0;
    l.settings = loginSettingsFromJson(nlohmann::json::parse(logins.getColumn(7).getString(), nullptr, false));
    c.logins.push_back(l);
  }
  return c;
}

}  // namespace

Store::Store(const fs::path& file) : file_(file) {
  std::error_code ec;
  if (fs::file_size(file, ec) == 0 && !ec) throw damaged(file, "the file is empty");
  try {
    db_ = std::make_unique<SQLite::Database>(file, SQLite::OPEN_READWRITE);
    {
      SQLite::Statement check(*db_, "PRAGMA quick_check");
      while (check.executeStep()) {
        const std::string result = check.getColumn(0).getString();
        if (result != "ok") throw damaged(file, result);
      }
      SQLite::Statement format(*db_, "SELECT value FROM meta WHERE key = 'format'");
      const int found = format.executeStep() ? format.getColumn(0).getInt() : 0;
      if (found < 1 || found > StoreFormat) throw damaged(file, "it is not a state store of this server");
      format.reset();
      if (found < StoreFormat) {
        SQLite::Transaction t(*db_);
        if (found == 1)
          for (const char* sql : FromFormat1) db_->exec(sql);
        if (found <= 2) {
          for (const char* sql : FromFormat2) db_->exec(sql);
          // The key as the catalog folds names, which SQLite's lower() does not for letters beyond ASCII.
          SQLite::Statement names(*db_, "SELECT id, database_name FROM backups");
          SQLite::Statement key(*db_, "UPDATE backups SET database_key = ? WHERE id = ?");
          while (names.executeStep()) {
            SQLite::bind(key, nameKey(names.getColumn(1).getString()), names.getColumn(0).getInt());
            run(key);
          }
        }
        for (const char* sql : FromFormat3) db_->exec(sql);
        t.commit();
      }
    }
    // In WAL mode a committed transaction is in the log file once its write has returned, so it survives the
    // process being killed at any moment; synchronous=NORMAL leaves out the sync at each commit, so a power loss
    // may take the last transactions (the log is synced at its checkpoints).
    db_->exec("PRAGMA journal_mode = WAL");
    db_->exec("PRAGMA synchronous = NORMAL");
    // Room for the whole store of an instance at its limit of databases with a long history (the default is 2 MB),
    // so that a statement's few rows are found in memory rather than read from the file.
    db_->exec("PRAGMA cache_size = -65536");
  } catch (const SQLite::Exception& e) {
    throw damaged(file, e.what());
  }
}

Store::~Store() = default;

void Store::create(const fs::path& file, const Snapshot& snapshot) {
  fs::path temp = file;
  temp += ".new";
  std::error_code ec;
  // What a creation cut short left, and a log that outlived its store, which must not be applied to the new one.
  for (const char* suffix : {".new", "-wal", "-shm"}) {
    fs::path stale = file;
    fs::remove(stale += suffix, ec);
  }
  // The logins' password digests are for the administrator alone to read, as the store's logs will be.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw StateError("cannot create the state store " + temp.string());
  ::close(fd);
  try {
    {
      SQLite::Database db(temp, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      SQLite::Transaction t(db);
      for (const char* sql : Schema) db.exec(sql);
      const Catalog& c = snapshot.catalog;
      SQLite::Statement meta(db, SetMetaSql);
      SQLite::bind(meta, "serverName", c.serverName);
      run(meta);
      SQLite::bind(meta, "availabilityGroups", toJson(c.availabilityGroups).dump());
      run(meta);
      for (auto [key, value] : {std::pair{"format", StoreFormat}, std::pair{"codePage", c.codePage},
                                std::pair{"nextDatabaseId", c.nextDatabaseId}}) {
        SQLite::bind(meta, key, value);
        run(meta);
      }
      SQLite::Statement database(db, InsertDatabaseSql), fileRow(db, InsertFileSql), user(db, InsertUserSql);
      for (const auto& d : c.databases()) {
        bindDatabase(database, d);
        run(database);
        for (const auto& f : d.files) bindFile(fileRow, d.id, f), run(fileRow);
        for (const auto& u : d.users) bindUser(user, d.id, u), run(user);
      }
      SQLite::Statement login(db, InsertLoginSql);
      for (const auto& l : c.logins) bindLogin(login, l), run(login);
      SQLite::Statement backup(db, InsertBackupSql);
      for (const auto& b : snapshot.backups) bindBackup(backup, b), run(backup);
      SQLite::Statement restore(db, InsertRestoreSql);
      for (const auto& r : snapshot.restores) bindRestore(restore, r), run(restore);
      t.commit();
    }
    fs::rename(temp, file);
  } catch (const SQLite::Exception& e) {
    fs::remove(temp, ec);
    throw StateError("cannot write the state store " + temp.string() + ": " + e.what());
  } catch (const fs::filesystem_error& e) {
    fs::remove(temp, ec);
    throw StateError("cannot put the state store in place at " + file.string() + ": " + e.what());
  }
}

SQLite::Statement& Store::statement(const char* sql) {
  auto& st = statements_[sql];
  if (!st) st = std::make_unique<SQLite::Statement>(*db_, sql);
  st->tryReset();  // a use that failed half way leaves it stepped
  return *st;
}

namespace {

// Runs one change in a transaction of its own; a failure rolls it back and becomes a StateError.
template <typename F>
void inTransaction(SQLite::Database& db, const fs::path& file, F&& change) {
  try {
    SQLite::Transaction t(db);
    change();
    t.commit();
  } catch (const SQLite::Exception& e) {
    throw StateError("cannot write the state store " + file.string() + ": " + e.what());
  }
}

}  // namespace

Catalog Store::catalog() {
  try {
    return readCatalog(*db_);
  } catch (const std::runtime_error& e) {  // SQLite's, and the availability groups' document
    throw damaged(file_, e.what());
  }
}

Snapshot Store::snapshot() {
  try {
    SQLite::Transaction reading(*db_);
    Snapshot s{readCatalog(*db_), backups(), restores()};
    reading.commit();
    return s;
  } catch (const SQLite::Exception& e) {
    throw StateError("cannot read the state store " + file_.string() + ": " + e.what());
  }
}

void Store::writeDatabaseRow(const Database& db) {
  auto& st = statement(InsertDatabaseSql);
  bindDatabase(st, db);
  run(st);
}

void Store::writeFileRow(int databaseId, const DbFile& file) {
  auto& st = statement(InsertFileSql);
  bindFile(st, databaseId, file);
  run(st);
}

void Store::writeFileRows(const Database& before, const Database& after) {
  for (size_t i = 0; i < after.files.size(); i++)
    if (i >= before.files.size() || !(before.files[i] == after.files[i])) writeFileRow(after.id, after.files[i]);
}

void Store::addDatabase(const Database& db, int nextDatabaseId) {
  inTransaction(*db_, file_, [&] {
    writeDatabaseRow(db);
    for (const auto& f : db.files) writeFileRow(db.id, f);
    for (const auto& u : db.users) writeUserRow(db.id, u);
    auto& meta = statement(SetMetaSql);
    SQLite::bind(meta, "nextDatabaseId", nextDatabaseId);
    run(meta);
  });
}

namespace {

bool sameRow(const Database& a, const Database& b) {
  return a.name == b.name && a.recovery == b.recovery && a.state == b.state && a.readOnly == b.readOnly &&
         a.userAccess == b.userAccess && a.sourceDatabaseId == b.sourceDatabaseId && a.created == b.created &&
         a.fullBase == b.fullBase && a.logChain == b.logChain && a.lsn == b.lsn &&
         a.differentialBaseLsn == b.differentialBaseLsn && a.logChainLsn == b.logChainLsn &&
         a.familyGuid == b.familyGuid && a.damagedPages == b.damagedPages && a.standby == b.standby;
}

}  // namespace

void Store::updateDatabase(const Database& before, const Database& after) {
  if (before == after) return;
  inTransaction(*db_, file_, [&] {
    if (!sameRow(before, after)) writeDatabaseRow(after);
    writeFileRows(before, after);
  });
}

void Store::putAvailabilityGroups(const std::vector<AvailabilityGroup>& groups) {
  inTransaction(*db_, file_, [&] {
    auto& meta = statement(SetMetaSql);
    SQLite::bind(meta, "availabilityGroups", toJson(groups).dump());
    run(meta);
  });
}

void Store::dropDatabase(const Database& db) {
  inTransaction(*db_, file_, [&] {
    for (const char* sql : {"DELETE FROM files WHERE database_id = ?", "DELETE FROM users WHERE database_id = ?",
                            "DELETE FROM databases WHERE id = ?"}) {
      auto& st = statement(sql);
      st.bind(1, db.id);
      run(st);
    }
  });
}

void Store::replaceDatabase(const Database& db) {
  inTransaction(*db_, file_, [&] {
    for (const char* sql : {"DELETE FROM files WHERE database_id = ?", "DELETE FROM users WHERE database_id = ?"}) {
      auto& st = statement(sql);
      st.bind(1, db.id);
      run(st);
    }
    writeDatabaseRow(db);
    for (const auto& f : db.files) writeFileRow(db.id, f);
    for (const auto& u : db.users) writeUserRow(db.id, u);
  });
}

void Store::writeUserRow(int databaseId, const DbUser& user) {
  auto& st = statement(InsertUserSql);
  bindUser(st, databaseId, user);
  run(st);
}

void Store::putUser(const Database& db, const DbUser& user) {
  inTransaction(*db_, file_, [&] { writeUserRow(db.id, user); });
}

void Store::putLogin(const Login& login) {
  inTransaction(*db_, file_, [&] {
    auto& st = statement(InsertLoginSql);
    bindLogin(st, login);
    run(st);
  });
}

void Store::renameLogin(const std::string& from, const Login& login) {
  inTransaction(*db_, file_, [&] {
    auto& rename = statement("UPDATE logins SET name = ? WHERE name = ?");
    SQLite::bind(rename, login.name, from);
    run(rename);
    auto& put = statement(InsertLoginSql);
    bindLogin(put, login);
    run(put);
    auto& users = statement("UPDATE users SET login = ? WHERE login = ? COLLATE NOCASE");
    SQLite::bind(users, login.name, from);
    run(users);
  });
}

void Store::dropLogin(const std::string& name) {
  inTransaction(*db_, file_, [&] {
    auto& st = statement("DELETE FROM logins WHERE name = ?");
    st.bind(1, name);
    run(st);
  });
}

void Store::recordBackup(const Database& before, const Database& after, BackupRecord& record) {
  inTransaction(*db_, file_, [&] {
    auto& last = statement("SELECT coalesce(max(id), 0) FROM backups");
    last.executeStep();
    record.id = last.getColumn(0).getInt() + 1;
    // A statement left on its row keeps a read transaction open, and with it every later write in the log file:
    // SQLite cannot fold that log back into the store while one of its readers may still need it.
    last.reset();
    if (!sameRow(before, after)) writeDatabaseRow(after);
    writeFileRows(before, after);
    auto& st = statement(InsertBackupSql);
    bindBackup(st, record);
    run(st);
  });
}

std::vector<BackupRecord> Store::backups() {
  std::vector<BackupRecord> out;
  try {
    SQLite::Statement st(*db_, AllBackupsSql);
    while (st.executeStep()) out.push_back(backupFrom(st));
  } catch (const SQLite::Exception& e) {
    throw StateError("cannot read the state store " + file_.string() + ": " + e.what());
  }
  return out;
}

std::vector<BackupRecord> Store::backupsOfDatabase(const std::string& database) {
  std::vector<BackupRecord> out;
  try {
    auto& st = statement(DatabaseLookupSql);
    st.bind(1, nameKey(database));
    while (st.executeStep()) {
      BackupRecord b = backupFrom(st);
      if (text::equal(b.database, database)) out.push_back(std::move(b));
    }
  } catch (const SQLite::Exception& e) {
    throw StateError("cannot read the state store " + file_.string() + ": " + e.what());
  }
  return out;
}

std::vector<BackupRecord> Store::backupWithId(int64_t id) {
  std::vector<BackupRecord> out;
  try {
    auto& st = statement(IdLookupSql);
    st.bind(1, id);
    while (st.executeStep()) out.push_back(backupFrom(st));
  } catch (const SQLite::Exception& e) {
    throw StateError("cannot read the state store " + file_.string() + ": " + e.what());
  }
  return out;
}

void Store::recordRestore(RestoreRecord& record) {
  inTransaction(*db_, file_, [&] {
    auto& last = statement("SELECT coalesce(max(id), 0) FROM restores");
    last.executeStep();
    record.id = last.getColumn(0).getInt() + 1;
    last.reset();
    auto& st = statement(InsertRestoreSql);
    bindRestore(st, record);
    run(st);
  });
}

std::vector<RestoreRecord> Store::restores() {
  std::vector<RestoreRecord> out;
  try {
    SQLite::Statement st(*db_, AllRestoresSql);
    while (st.executeStep()) out.push_back(restoreFrom(st));
  } catch (const SQLite::Exception& e) {
    throw StateError("cannot read the state store " + file_.string() + ": " + e.what());
  }
  return out;
}

std::vector<BackupRecord> Store::backupsOnDevice(const std::string& device) {
  std::vector<BackupRecord> out;
  try {
    auto& st = statement(DeviceLookupSql);
    st.bind(1, nameKey(device));
    while (st.executeStep()) {
      BackupRecord b = backupFrom(st);
      if (text::equal(b.device, device)) out.push_back(std::move(b));
    }
  } catch (const SQLite::Exception& e) {
    throw StateError("cannot read the state store " + file_.string() + ": " + e.what());
  }
  return out;
}

fs::path storeFileIn(const fs::path& stateDir) { return stateDir / "state.sqlite"; }

nlohmann::json dumpState(const fs::path& stateDir) {
  const fs::path file = storeFileIn(stateDir);
  std::error_code ec;
  if (!fs::exists(file, ec)) throw StateError("there is no state store " + file.string());
  return toJson(Store(file).snapshot());
}

}  // namespace standin
