#pragma once
// The server's state on disk: an SQLite database in the state folder holding the catalog (databases, their files
// and users, logins, options) and msdb's backup history. Every change is written as it happens, one transaction
// for each statement that makes it, touching only the rows it changes. All calls come under the catalog lock.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/catalog/catalog.h"

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace standin {

class Store {
 public:
  // Opens the store at file, which must exist, after checking that it is whole and one of this server's.
  // Throws StateError naming the file; a store that fails the check is left as it is.
  explicit Store(const std::filesystem::path& file);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Writes a new store at file holding the snapshot. It is written beside and renamed into place, so that a store
  // that exists is always a whole one. Throws StateError.
  static void create(const std::filesystem::path& file, const Snapshot& snapshot);

  Catalog catalog();
  // Everything, as one reader sees it at one moment.
  Snapshot snapshot();

  void addDatabase(const Database& db, int nextDatabaseId);
  // The database's row and those of its files that differ from before; nothing when nothing changed.
  void updateDatabase(const Database& before, const Database& after);
  void dropDatabase(const Database& db);
  // Every row of the database written anew, its files and users as db holds them: what a restore leaves.
  void replaceDatabase(const Database& db);
  void putUser(const Database& db, const DbUser& user);
  void putLogin(const Login& login);
  // The login once named from, with its database users, which stand for it whatever it is called.
  void renameLogin(const std::string& from, const Login& login);
  // The availability groups, all of them written anew: a group changes rarely and holds little.
  void putAvailabilityGroups(const std::vector<AvailabilityGroup>& groups);
  void dropLogin(const std::string& name);

  // The backup's history row and what it changed in its database, together. Gives the record the next id.
  void recordBackup(const Database& before, const Database& after, BackupRecord& record);
  std::vector<BackupRecord> backups();
  // The history rows whose device the collation holds equal to device: an index lookup.
  std::vector<BackupRecord> backupsOnDevice(const std::string& device);
  // The history rows of the database the collation holds equal to database; the row of one id: index lookups.
  std::vector<BackupRecord> backupsOfDatabase(const std::string& database);
  std::vector<BackupRecord> backupWithId(int64_t id);
  // msdb's restorehistory: one row for each restore; gives the record the next id.
  void recordRestore(RestoreRecord& record);
  std::vector<RestoreRecord> restores();

 private:
  void writeDatabaseRow(const Database& db);
  void writeFileRow(int databaseId, const DbFile& file);
  void writeFileRows(const Database& before, const Database& after);
  void writeUserRow(int databaseId, const DbUser& user);
  SQLite::Statement& statement(const char* sql);

  std::filesystem::path file_;
  std::unique_ptr<SQLite::Database> db_;
  // Prepared once each; they go before the connection does.
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
};

// DIR/state.sqlite.
std::filesystem::path storeFileIn(const std::filesystem::path& stateDir);

// The state in a state folder's store as JSON (what a state.json of earlier versions held), read while a server
// may be using it. Throws StateError.
nlohmann::json dumpState(const std::filesystem::path& stateDir);

}  // namespace standin
