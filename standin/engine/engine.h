#pragma once
// The stand-in's database engine as the TDS layer sees it: a server holding the catalog, sessions that run T-SQL
// batches and report through a Reply, and the messages the TDS layer sends of its own.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/protocol_messages.h"
#include "engine/core/types.h"

namespace standin {

// A login the server refuses after the password was accepted: what the client is told, in order (for instance
// 4060, its database does not exist, then 18456).
struct LoginRefused {
  Message message;
  std::optional<Message> then;
};

class Session {
 public:
  virtual ~Session() = default;
  virtual const std::string& currentDatabase() const = 0;
  // Parses the whole batch, then runs it, reporting everything through reply. SQL errors are messages, and any
  // other fault, of the engine or of reply, ends the batch with an error message of its own.
  virtual void execute(const std::string& batch, Reply& reply) = 0;
};

class Server {
 public:
  // Opens the store DIR/state.sqlite, or creates it: once from a DIR/state.json of earlier versions when there is
  // one, else afresh (system databases, the login sa with the password of DIR/sa-password, generated and written
  // there with mode 0600 when the file is missing). Throws StateError.
  static std::unique_ptr<Server> open(const ServerOptions& options);
  virtual ~Server() = default;

  virtual std::string name() const = 0;
  // False for an unknown login, a wrong password, or a Windows login, which has none.
  virtual bool authenticate(const std::string& login, const std::string& password) = 0;
  // The Windows login (DOMAIN\user) of that name as the catalog writes it, for a client that Kerberos
  // authenticated; nothing when there is none.
  virtual std::optional<std::string> windowsLogin(const std::string& name) = 0;
  // A session for an authenticated login, in the database it asked for (empty: its default database), over a
  // connection the TDS layer describes. Throws LoginRefused, with SQL Server's checks in its order: a disabled
  // login (told only 18456, as for a wrong password), a password that must be changed first (18488), then the
  // database asked for (4060) or else the login's default database (4064). Safe to call from many threads; sessions run on their
  // own threads.
  virtual std::unique_ptr<Session> openSession(const std::string& login, const std::string& database, int spid,
                                               const ConnectionFacts& connection = {}) = 0;
};

}  // namespace standin
