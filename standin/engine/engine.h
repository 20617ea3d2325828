#pragma once
// The stand-in's database engine as the TDS layer sees it: a server holding the catalog, and sessions that run
// T-SQL batches and report through a Reply.

#include <memory>
#include <string>

#include "engine/core/types.h"

namespace standin {

// A login the server refuses after the password was accepted (for instance 4060, its database does not exist).
struct LoginRefused {
  Message message;
};

class Session {
 public:
  virtual ~Session() = default;
  virtual const std::string& currentDatabase() const = 0;
  // Parses the whole batch, then runs it, reporting everything through reply. Never throws for SQL errors:
  // those are messages.
  virtual void execute(const std::string& batch, Reply& reply) = 0;
};

class Server {
 public:
  // Loads DIR/state.json, or creates it (system databases, the login sa with the password of DIR/sa-password,
  // generated and written there with mode 0600 when the file is missing). Throws StateError.
  static std::unique_ptr<Server> open(const ServerOptions& options);
  virtual ~Server() = default;

  virtual std::string name() const = 0;
  // False for an unknown login or a wrong password.
  virtual bool authenticate(const std::string& login, const std::string& password) = 0;
  // A session for an authenticated login, in the database it asked for (empty: its default database).
  // Throws LoginRefused. Safe to call from many threads; sessions run on their own threads.
  virtual std::unique_ptr<Session> openSession(const std::string& login, const std::string& database, int spid) = 0;
};

}  // namespace standin
