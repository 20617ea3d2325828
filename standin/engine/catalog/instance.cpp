#include "engine/catalog/instance.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <random>

#include "engine/catalog/logins.h"
#include "engine/core/text.h"
#include "engine/core/value.h"

namespace standin {

namespace fs = std::filesystem;

namespace {

int64_t localNowMillis() {
  auto now = std::chrono::system_clock::now();
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  return ms + static_cast<int64_t>(tm.tm_gmtoff) * 1000;
}

// The sa password of a new state folder: DIR/sa-password when present, else a new one written there for the
// administrator alone to read.
std::string saPassword(const fs::path& dir) {
  fs::path file = dir / "sa-password";
  std::error_code ec;
  if (fs::exists(file, ec)) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw StateError("cannot read " + file.string());
    std::string password((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
    if (password.empty()) throw StateError(file.string() + " is empty");
    return password;
  }
  static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::random_device rd;
  std::string password = "Sa-";
  for (int i = 0; i < 20; i++) password.push_back(alphabet[rd() % (sizeof alphabet - 1)]);
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw StateError("cannot create " + file.string());
  std::string content = password + "\n";
  bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::close(fd);
  if (!ok) throw StateError("cannot write " + file.string());
  return password;
}

thread_local int catalogLockDepth = 0;

}  // namespace

CatalogLock::CatalogLock(std::recursive_mutex& mutex) : lock_(mutex) { catalogLockDepth++; }

CatalogLock::~CatalogLock() { unlock(); }

void CatalogLock::unlock() {
  if (!lock_.owns_lock()) return;
  lock_.unlock();
  catalogLockDepth--;
}

bool CatalogLock::heldByThisThread() { return catalogLockDepth > 0; }

Instance::Instance(const ServerOptions& options) : options_(options) {
  const fs::path storeFile = storeFileIn(options.stateDir);
  const fs::path jsonFile = options.stateDir / "state.json";
  disks_ = options.stateDir / "disks";
  std::error_code ec;
  if (!fs::is_directory(options.stateDir, ec))
    throw StateError("the state folder " + options.stateDir.string() + " does not exist");
  if (options.clock) {
    auto start = parseDateTime(*options.clock);
    if (!start) throw StateError("bad clock value " + *options.clock);
    clockShift_ = *start - localNowMillis();
  }
  // A state.json is read only while there is no store yet: once carried over it is left as it was, unread.
  if (!fs::exists(storeFile, ec)) {
    Snapshot first;
    if (fs::exists(jsonFile, ec)) first = loadJsonState(jsonFile);
    else first.catalog = initialCatalog(saPassword(options.stateDir), now());
    if (options.seedDemo) addDemoDatabases(first.catalog, now());
    Store::create(storeFile, first);
  }
  store_ = std::make_unique<Store>(storeFile);
  catalog_ = store_->catalog();
  // Logins of a state written before they were numbered get their ids and SIDs once, and keep them.
  for (const Login* l : numberLogins(catalog_.logins, now())) store_->putLogin(*l);
  // The drives C and D of a Windows server, and the file system of a server on Linux.
  for (const char* drive : {"C", "D", "root"}) fs::create_directories(disks_ / drive, ec);
  if (options.seedDemo) {
    size_t added = addDemoDatabases(catalog_, now());
    const auto& all = catalog_.databases();
    for (size_t i = all.size() - added; i < all.size(); i++) store_->addDatabase(all[i], catalog_.nextDatabaseId);
    fs::create_directories(disks_ / "D" / "SQLBAK", ec);
    fs::create_directories(disks_ / "root" / "var" / "opt" / "mssql" / "backup", ec);
  }
}

int64_t Instance::now() const { return localNowMillis() + clockShift_; }

double Instance::delay(const std::string& kind) const {
  auto it = options_.delays.find(kind);
  return it == options_.delays.end() ? 0.0 : it->second;
}

void Instance::setSessionDatabase(const SessionState* session, const std::string& database) {
  auto guard = lock();
  sessionDatabases_[session] = database;
}

void Instance::endSession(const SessionState* session) {
  auto guard = lock();
  sessionDatabases_.erase(session);
  sessionConnections_.erase(session);
}

void Instance::setSessionConnection(const SessionState* session, const SessionConnection& connection) {
  auto guard = lock();
  sessionConnections_[session] = connection;
}

std::vector<SessionConnection> Instance::connections() {
  auto guard = lock();
  std::vector<SessionConnection> all;
  for (const auto& [session, connection] : sessionConnections_) {
    all.push_back(connection);
    all.back().database = sessionDatabases_[session];
  }
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.spid < b.spid; });
  return all;
}

void Instance::grantViewServerState(const std::string& login) {
  auto guard = lock();
  serverStateViewers_.insert(nameKey(login));
}

bool Instance::holdsViewServerState(const std::string& login) {
  auto guard = lock();
  return serverStateViewers_.count(nameKey(login)) > 0;
}

int Instance::usersOf(const std::string& database, const SessionState* except) {
  auto guard = lock();
  int n = 0;
  for (const auto& [session, db] : sessionDatabases_)
    if (session != except && text::equal(db, database)) n++;
  return n;
}

}  // namespace standin
