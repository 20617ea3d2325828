#pragma once
// The server's catalog: databases with their files, recovery model, state, log chain and users; logins; options.
// It is held in memory, with its databases indexed by name and id; the store (store.h) keeps it on disk, with the
// backup history that msdb shows.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/catalog/availability.h"
#include "engine/catalog/login_settings.h"
#include "engine/catalog/password.h"
#include "engine/core/recovery.h"

namespace standin {

enum class FileType { Rows, Log };

struct DbFile {
  int fileId = 1;
  FileType type = FileType::Rows;
  std::string name;          // logical name
  std::string physicalName;  // a path on the server's disks
  int64_t size = 0;          // 8-KB pages
  int64_t used = 0;          // pages in use (for a log: its active part)
  int64_t minimumSize = 0;   // the size given at creation, or the smaller one a shrink left it at
  bool operator==(const DbFile&) const = default;
};

// A database user: the login it stands for and the fixed database roles it is a member of.
struct DbUser {
  std::string name;
  std::string login;
  std::set<std::string> roles;  // db_owner, db_backupoperator, db_datareader
  bool operator==(const DbUser&) const = default;
};

// What sys.databases shows as state_desc. A database is RESTORING from RESTORE … WITH NORECOVERY until a restore
// WITH RECOVERY brings it online.
enum class DbState { Online, Offline, Restoring, Emergency };

// user_access_desc: SINGLE_USER lets one session at a time into the database.
enum class UserAccess { Multi, Single };

struct Database {
  std::string name;
  int id = 0;
  Recovery recovery = Recovery::Full;
  DbState state = DbState::Online;
  bool readOnly = false;
  UserAccess userAccess = UserAccess::Multi;
  int sourceDatabaseId = 0;  // a database snapshot's source; 0 for a database of its own
  int64_t created = 0;  // local milliseconds
  std::vector<DbFile> files;
  bool fullBase = false;  // a full backup exists that a differential can build on
  bool logChain = false;  // a data backup started the log chain, and no switch to SIMPLE broke it since
  int64_t lsn = 1000;     // the current log position; while RESTORING, where the restored backups reached
  // The checkpoint of the full backup that a differential builds on (while RESTORING: of the one restored), and
  // where the next log backup begins.
  int64_t differentialBaseLsn = 0;
  int64_t logChainLsn = 0;
  // Made when the database is created, kept through its backups and restores: what tells a backup of this
  // database from one of another (RESTORE HEADERONLY's FamilyGUID).
  std::string familyGuid;
  std::vector<DbUser> users;
  // Pages that a test has damaged (DBCC STANDIN_DAMAGEPAGE), by number in the first data file: CHECKDB reports
  // each, and a backup carries them into the databases restored from it, as a backup copies pages as they are.
  std::vector<int64_t> damagedPages;
  // RESTORE … WITH STANDBY left it: ONLINE and read-only, and the next log backup of its chain may be restored.
  bool standby = false;

  bool isSystem() const { return id <= 4; }
  bool isSnapshot() const { return sourceDatabaseId != 0; }
  // Neither OFFLINE nor RESTORING: the database can be opened.
  bool isOpen() const { return state == DbState::Online || state == DbState::Emergency; }
  // No change may be written: READ_ONLY, EMERGENCY, or a snapshot.
  bool isUnwritable() const { return readOnly || state == DbState::Emergency || isSnapshot(); }
  bool operator==(const Database&) const = default;
  DbUser* findUser(const std::string& name);
  const DbUser* userOf(const std::string& login) const;
};

// A SQL login proves itself with its password; a Windows login (DOMAIN\user) with a Kerberos ticket, and has none.
enum class LoginKind { Sql, Windows };

struct Login {
  std::string name;
  PasswordHash password;
  bool sysadmin = false;
  bool dbcreator = false;  // may create and restore databases
  LoginKind kind = LoginKind::Sql;
  LoginSettings settings;
};

struct BackupRecord {
  int id = 0;  // backup_set_id and media_set_id alike
  std::string database;
  char type = 'D';  // D full, I differential, L log
  int64_t start = 0;
  int64_t finish = 0;
  int64_t firstLsn = 0;
  int64_t lastLsn = 0;
  bool copyOnly = false;
  std::string device;
  std::string recovery;
  // What backupset, backupmediaset and backupfile show beyond that: the set's place in its file, the chain's
  // positions, whether BACKUP WITH CHECKSUM wrote it, its size, and the database's files as it read them.
  int position = 1;
  int64_t checkpointLsn = 0;
  int64_t databaseBackupLsn = 0;
  bool hasChecksums = false;
  int64_t pages = 0;
  std::vector<DbFile> files;
};

// msdb.dbo.restorehistory's row of one RESTORE DATABASE or RESTORE LOG.
struct RestoreRecord {
  int id = 0;
  int64_t date = 0;
  std::string destination;
  std::string user;
  int backupSetId = 0;  // the history's row of the set restored; 0 when the history has none for it
  char type = 'D';      // D database, L log
  bool replace = false;
  bool recovery = true;
};

// The databases stay in the order they were added (the order a view without ORDER BY shows); a lookup by name or
// id costs the same however many there are.
class Catalog {
 public:
  std::string serverName = "STANDIN";
  int codePage = 1252;
  int nextDatabaseId = 5;
  std::vector<Login> logins;
  std::vector<AvailabilityGroup> availabilityGroups;

  const std::vector<Database>& databases() const { return databases_; }
  Database& add(Database db);
  void remove(const Database& db);

  Database* find(const std::string& name);
  const Database* find(const std::string& name) const;
  const Database* findId(int64_t id) const;
  // Every database whose name the collation holds equal to name, in the catalog's order.
  std::vector<const Database*> named(const std::string& name) const;
  Login* findLogin(const std::string& name);

 private:
  void index(size_t position);

  std::vector<Database> databases_;
  // By the name's key (nameKey), which names that the collation holds equal share; the positions in databases_.
  std::unordered_multimap<std::string, size_t> byName_;
  std::unordered_map<int, size_t> byId_;
};

// What every collation's equality implies: the name folded to lower case without its trailing blanks. Names with
// one key may still differ under a case-sensitive collation, so a lookup by key compares what it finds.
std::string nameKey(const std::string& name);

// The whole state: the catalog and msdb's backup history, as a state.json of earlier versions held it, as a new
// store is written from, and as the store's dump shows it.
struct Snapshot {
  Catalog catalog;
  std::vector<BackupRecord> backups;
  std::vector<RestoreRecord> restores;
};

const char* recoveryName(Recovery recovery);
// As sys.databases names them: ONLINE, OFFLINE, RESTORING, EMERGENCY; MULTI_USER, SINGLE_USER.
const char* stateName(DbState state);
const char* userAccessName(UserAccess access);

// The fixed database roles this server knows.
bool isFixedDatabaseRole(const std::string& role);

// Whether a login may enter a database: sysadmin everywhere, a login with a user in the database, and every login
// as guest in master, tempdb and msdb.
bool mayConnect(const Login& login, const Database& db);

// What is left of a log once its inactive part has been truncated (a switch to SIMPLE, a log backup).
constexpr int64_t ActiveLogPages = 64;
void truncateInactiveLog(Database& db);

// The smallest log file SQL Server keeps: 512 KB.
constexpr int64_t SmallestLogPages = 64;

// DBCC SHRINKFILE: the file gives up its free space at the end down to targetPages, never below its used part
// (for a log, its active part) nor below the smallest file of its kind. A shrink below the size the file was
// created with makes that the file's new minimum size.
void shrinkFile(DbFile& file, int64_t targetPages);

Login makeLogin(const std::string& name, const std::string& password, bool sysadmin);

// A new random GUID, written as SQL Server writes one.
std::string newGuid();

// A database with SQL Server's default files: name (data) and name_log (log), sizes in pages.
Database makeDatabase(const std::string& name, int id, int64_t now, int64_t dataPages = 1024, int64_t logPages = 1024);
std::string defaultPhysicalName(const std::string& logicalName, FileType type);

// The catalog a fresh server starts with: master, model, msdb, tempdb and the login sa.
Catalog initialCatalog(const std::string& saPassword, int64_t now);
// The user databases of the demo (added when missing); returns how many were added, the last ones of the catalog.
size_t addDemoDatabases(Catalog& catalog, int64_t now);

// One database as the dump and a backup file show it, and back; the states, the snapshot's source and the chain's
// positions that earlier versions did not write take their defaults. Throws std::runtime_error.
nlohmann::json toJson(const Database& db);
Database databaseFromJson(const nlohmann::json& json);
nlohmann::json toJson(const Snapshot& snapshot);
// What a backup's history row holds beyond its first columns, as the store and the dump keep it; a record of an
// earlier version, without it, takes the defaults.
nlohmann::json backupDetails(const BackupRecord& record);
void readBackupDetails(const nlohmann::json& details, BackupRecord& record);
// Throws std::runtime_error when the document is not a state. Logins written before PBKDF2 keep their SHA-256
// digests until they next sign in.
Snapshot snapshotFromJson(const nlohmann::json& json);

// Reads a DIR/state.json written by earlier versions, which kept the whole state in one JSON file. Throws
// StateError naming the file.
Snapshot loadJsonState(const std::filesystem::path& file);

}  // namespace standin
