#pragma once
// The server instance that all sessions share: its catalog under one lock, with the store that keeps it in the state
// folder; its clock, its configured delays, its disks; and which database each session is in, over which connection.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/catalog/store.h"
#include "engine/core/types.h"

namespace standin {

struct SessionState;

// Holds the catalog. While a thread holds it, what the engine sends is held back (see DeferredReply), so that a
// client that does not read its replies cannot stall the other sessions.
class CatalogLock {
 public:
  explicit CatalogLock(std::recursive_mutex& mutex);
  ~CatalogLock();
  CatalogLock(const CatalogLock&) = delete;
  CatalogLock& operator=(const CatalogLock&) = delete;
  void unlock();
  static bool heldByThisThread();

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

class Instance {
 public:
  // Opens DIR/state.sqlite, or creates it: from a DIR/state.json of earlier versions when there is one, else
  // afresh; see Server::open. Throws StateError.
  explicit Instance(const ServerOptions& options);

  // The lock is recursive so that a statement may read the catalog while it holds it; nobody holds it while
  // waiting.
  CatalogLock lock() { return CatalogLock(mutex_); }
  Catalog& catalog() { return catalog_; }
  // Under the lock: every change to the catalog is written there as the statement makes it.
  Store& store() { return *store_; }

  const std::string& name() const { return catalog_.serverName; }
  const std::optional<std::string>& instanceName() const { return options_.instanceName; }
  // @@SERVERNAME: the machine's name, and a named instance's after a backslash, as SQL Server gives it.
  std::string serverName() const { return instanceName() ? name() + '\\' + *instanceName() : name(); }
  int64_t now() const;  // GETDATE(): local milliseconds, shifted by --clock
  double delay(const std::string& kind) const;
  // SERVERPROPERTY('IsHadrEnabled'): whether the instance takes availability groups (--hadr); off as a fresh
  // instance has them.
  bool hadrEnabled() const { return options_.hadrEnabled; }
  const std::filesystem::path& disksRoot() const { return disks_; }

  // Which database each session is in, for DROP DATABASE and SET OFFLINE.
  void setSessionDatabase(const SessionState* session, const std::string& database);
  void endSession(const SessionState* session);
  int usersOf(const std::string& database, const SessionState* except);
  // The connection each session came over, for sys.dm_exec_connections and sys.dm_exec_sessions; in the order of
  // their session ids, each with the database it is in now.
  void setSessionConnection(const SessionState* session, const SessionConnection& connection);
  std::vector<SessionConnection> connections();

  // VIEW SERVER STATE granted to a login by GRANT. The grant lasts as long as the server runs: the store keeps no
  // server permissions.
  void grantViewServerState(const std::string& login);
  bool holdsViewServerState(const std::string& login);

 private:
  ServerOptions options_;
  std::filesystem::path disks_;
  std::recursive_mutex mutex_;
  Catalog catalog_;
  std::unique_ptr<Store> store_;
  int64_t clockShift_ = 0;
  std::map<const SessionState*, std::string> sessionDatabases_;
  std::map<const SessionState*, SessionConnection> sessionConnections_;
  std::set<std::string> serverStateViewers_;  // by nameKey
};

}  // namespace standin
