#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <random>

#include "messages.h"
#include "session.h"
#include "text.h"
#include "value.h"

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

ServerImpl::ServerImpl(const ServerOptions& options) : options_(options) {
  stateFile_ = options.stateDir / "state.json";
  disks_ = options.stateDir / "disks";
  std::error_code ec;
  if (!fs::is_directory(options.stateDir, ec)) throw StateError("the state folder " + options.stateDir.string() + " does not exist");
  if (options.clock) {
    auto start = parseDateTime(*options.clock);
    if (!start) throw StateError("bad clock value " + *options.clock);
    clockShift_ = *start - localNowMillis();
  }
  bool created = false;
  if (fs::exists(stateFile_, ec)) {
    catalog_ = loadCatalog(stateFile_);
  } else {
    catalog_ = initialCatalog(saPassword(options.stateDir), now());
    created = true;
  }
  // The drives C and D of a Windows server, and the file system of a server on Linux.
  for (const char* drive : {"C", "D", "root"}) fs::create_directories(disks_ / drive, ec);
  if (options.seedDemo) {
    size_t before = catalog_.databases.size();
    addDemoDatabases(catalog_, now());
    fs::create_directories(disks_ / "D" / "SQLBAK", ec);
    fs::create_directories(disks_ / "root" / "var" / "opt" / "mssql" / "backup", ec);
    created = created || catalog_.databases.size() != before;
  }
  if (created) save();
}

std::string ServerImpl::name() const { return catalog_.serverName; }

// The key derivation takes its time on purpose, so it runs without the catalog. A login still in the earlier
// SHA-256 form gets the current one once its password is known to be right.
bool ServerImpl::authenticate(const std::string& login, const std::string& password) {
  PasswordHash stored;
  {
    auto guard = lock();
    const Login* l = catalog_.findLogin(login);
    if (!l) return false;
    stored = l->password;
  }
  if (!verifyPassword(stored, password)) return false;
  if (stored.scheme == PasswordScheme::Pbkdf2Sha256) return true;
  PasswordHash current = hashPassword(password);
  auto guard = lock();
  Login* l = catalog_.findLogin(login);
  if (!l || l->password.hash != stored.hash) return true;  // changed or dropped meanwhile
  l->password = current;
  try {
    save();
  } catch (const StateError&) {
    // The file keeps the earlier form, which still lets the login in; the next change that saves writes it anew.
  }
  return true;
}

std::unique_ptr<Session> ServerImpl::openSession(const std::string& login, const std::string& database, int spid) {
  auto guard = lock();
  Login* l = catalog_.findLogin(login);
  std::string wanted = database.empty() ? "master" : database;
  Database* db = catalog_.find(wanted);
  bool allowed = db && l && !db->offline && mayConnect(*l, *db);
  if (!allowed)
    throw LoginRefused{message(messages::loginDatabaseRefused, {wanted})};
  return std::make_unique<SessionImpl>(*this, l->name, db->name, spid);
}

void ServerImpl::save() { saveCatalog(catalog_, stateFile_); }

int64_t ServerImpl::now() const { return localNowMillis() + clockShift_; }

double ServerImpl::delay(const std::string& kind) const {
  auto it = options_.delays.find(kind);
  return it == options_.delays.end() ? 0.0 : it->second;
}

void ServerImpl::setSessionDatabase(const SessionImpl* session, const std::string& database) {
  auto guard = lock();
  sessionDatabases_[session] = database;
}

void ServerImpl::endSession(const SessionImpl* session) {
  auto guard = lock();
  sessionDatabases_.erase(session);
}

int ServerImpl::usersOf(const std::string& database, const SessionImpl* except) {
  auto guard = lock();
  int n = 0;
  for (const auto& [session, db] : sessionDatabases_)
    if (session != except && text::equal(db, database)) n++;
  return n;
}

std::unique_ptr<Server> Server::open(const ServerOptions& options) { return std::make_unique<ServerImpl>(options); }

}  // namespace standin
