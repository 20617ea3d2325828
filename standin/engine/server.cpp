#include "engine/catalog/instance.h"
#include "engine/catalog/logins.h"
#include "engine/core/messages.h"
#include "engine/evaluation/rights.h"
#include "engine/session.h"

namespace standin {

namespace {

class ServerImpl : public Server {
 public:
  explicit ServerImpl(const ServerOptions& options) : instance_(options) {}

  std::string name() const override { return instance_.serverName(); }
  bool authenticate(const std::string& login, const std::string& password) override;
  std::optional<std::string> windowsLogin(const std::string& name) override;
  std::unique_ptr<Session> openSession(const std::string& login, const std::string& database, int spid,
                                       const ConnectionFacts& connection) override;

 private:
  Instance instance_;
};

// The key derivation takes its time on purpose, so it runs without the catalog. A login still in the earlier
// SHA-256 form gets the current one once its password is known to be right.
bool ServerImpl::authenticate(const std::string& login, const std::string& password) {
  PasswordHash stored;
  {
    auto guard = instance_.lock();
    const Login* l = instance_.catalog().findLogin(login);
    if (!l || l->kind != LoginKind::Sql) return false;
    stored = l->password;
  }
  if (!verifyPassword(stored, password)) return false;
  if (stored.scheme == PasswordScheme::Pbkdf2Sha256) return true;
  PasswordHash current = hashPassword(password);
  auto guard = instance_.lock();
  Login* l = instance_.catalog().findLogin(login);
  if (!l || l->password.hash != stored.hash) return true;  // changed or dropped meanwhile
  l->password = current;
  try {
    instance_.store().putLogin(*l);
  } catch (const StateError&) {
    // The store keeps the earlier form, which still lets the login in.
  }
  return true;
}

std::optional<std::string> ServerImpl::windowsLogin(const std::string& name) {
  auto guard = instance_.lock();
  const Login* l = findWindowsLogin(instance_.catalog(), name);
  if (!l) return std::nullopt;
  return l->name;
}

std::unique_ptr<Session> ServerImpl::openSession(const std::string& login, const std::string& database, int spid,
                                                 const ConnectionFacts& connection) {
  auto guard = instance_.lock();
  Login* l = instance_.catalog().findLogin(login);
  if (!l || l->settings.disabled) throw LoginRefused{loginFailedMessage(login), std::nullopt};
  // No client of this server can change a password as it signs in (LOGIN7's change-password request is not
  // taken), so each is one that SQL Server refuses with 18488.
  if (l->settings.mustChange) throw LoginRefused{message(messages::PasswordMustChange, {l->name}), std::nullopt};
  // The connection's Initial Catalog takes precedence: a login whose default database is gone still comes in
  // when it names another. A database that cannot be opened (offline, restoring, single-user and in use) refuses
  // the login as one the login may not enter.
  const bool named = !database.empty();
  const std::string wanted = named ? database : l->settings.defaultDatabase;
  Database* db = instance_.catalog().find(wanted);
  bool allowed = db && !Rights(instance_, l->name).openRefusal(*db) && mayConnect(*l, *db);
  if (!allowed)
    throw LoginRefused{named ? message(messages::LoginDatabaseRefused, {wanted}) : message(messages::DefaultDatabaseRefused),
                       loginFailedMessage(l->name)};
  return std::make_unique<SessionImpl>(instance_, l->name, db->name,
                                       SessionConnection{spid, connection, instance_.now(), l->name, {}});
}

}  // namespace

std::unique_ptr<Server> Server::open(const ServerOptions& options) { return std::make_unique<ServerImpl>(options); }

}  // namespace standin
