#pragma once
// The engine's inside: the server with its catalog, and a session that runs batches statement by statement.

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "ast.h"
#include "catalog.h"
#include "engine.h"
#include "messages.h"
#include "views.h"

namespace standin {

class SessionImpl;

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

class ServerImpl : public Server {
 public:
  explicit ServerImpl(const ServerOptions& options);

  std::string name() const override;
  bool authenticate(const std::string& login, const std::string& password) override;
  std::unique_ptr<Session> openSession(const std::string& login, const std::string& database, int spid) override;

  // The catalog is shared by all sessions. The lock is recursive so that a statement may read the catalog while
  // it holds it; nobody holds it while waiting.
  CatalogLock lock() { return CatalogLock(mutex_); }
  Catalog& catalog() { return catalog_; }
  void save();  // under the lock, after every change

  int64_t now() const;  // GETDATE(): local milliseconds, shifted by --clock
  double delay(const std::string& kind) const;
  const std::filesystem::path& disksRoot() const { return disks_; }

  // Which database each session is in, for DROP DATABASE and SET OFFLINE.
  void setSessionDatabase(const SessionImpl* session, const std::string& database);
  void endSession(const SessionImpl* session);
  int usersOf(const std::string& database, const SessionImpl* except);

 private:
  ServerOptions options_;
  std::filesystem::path stateFile_, disks_;
  std::recursive_mutex mutex_;
  Catalog catalog_;
  int64_t clockShift_ = 0;
  std::map<const SessionImpl*, std::string> sessionDatabases_;
};

struct Variable {
  std::string name;
  TypeSpec type;
  Datum value;
};

struct Cursor {
  std::string name;
  bool scroll = false;
  std::shared_ptr<SelectStmt> select;
  bool open = false;
  RowSet rows;
  int64_t position = -1;
};

// The variables and LOCAL cursors of one batch: the outer batch, or a dynamic batch with its own. They go with
// the batch, however it ends.
struct Scope {
  std::map<std::string, Variable> vars;   // by lower-case name
  std::map<std::string, Cursor> cursors;  // by lower-case name
};

// Where a running statement stands: its reply, its variables, how deep in dynamic batches it runs, its line.
struct Frame {
  Reply& reply;
  Scope& scope;
  int depth = 0;
  int line = 1;
  DoneKind doneKind() const { return depth == 0 ? DoneKind::Done : DoneKind::DoneInProc; }
};

// A statement failed; the batch goes on with the next one. The messages have been sent.
struct StatementFailed {
  int number;
};
// A procedure call failed after it sent its own DONEPROC; the batch goes on.
struct ProcedureFailed {
  int number;
};
// The batch stops (its messages have been sent).
struct BatchAborted {};
// The current scope stops, as compile-time errors stop it: the whole batch at the top, the dynamic batch inside
// EXEC or sp_executesql, whose caller goes on.
struct ScopeAborted {
  int number;
};
// The client asked to cancel; nothing more is sent.
struct Cancelled {};
struct BreakSignal {};
struct ContinueSignal {};
struct ReturnSignal {};

// One row being evaluated: the columns of its source, with the enclosing query's row for correlated references.
struct RowContext {
  const RowSet* set = nullptr;
  const std::vector<Datum>* row = nullptr;
  std::string object, alias;
  const RowContext* outer = nullptr;
  const std::vector<const std::vector<Datum>*>* group = nullptr;  // the rows an aggregate runs over
};

class SessionImpl : public Session {
 public:
  SessionImpl(ServerImpl& server, std::string login, std::string database, int spid);
  ~SessionImpl() override;
  const std::string& currentDatabase() const override { return database_; }
  void execute(const std::string& batch, Reply& reply) override;

 private:
  // running
  void executeBatch(const std::string& text, Reply& reply);
  void runBatch(const Batch& batch, Frame& frame);
  void run(const Stmt& stmt, Frame& frame);
  void runSimple(const Stmt& stmt, Frame& frame);
  std::optional<int64_t> dispatch(const Stmt& stmt, Frame& frame);
  bool checkUses(const std::vector<StmtPtr>& statements, Frame& frame);
  bool checkUse(const Stmt& statement, Frame& frame);
  void checkCancelled(Frame& frame);
  void wait(double seconds, Frame& frame);
  void applyDelay(const char* kind, Frame& frame);

  // messages
  void sendParseError(Frame& frame, const ParseError& e);
  void send(Frame& frame, Message m);
  [[noreturn]] void fail(Frame& frame, const Message& m);
  [[noreturn]] void abortBatch(Frame& frame, const Message& m);
  [[noreturn]] void abortScope(Frame& frame, const Message& m);

  // rights
  bool isSysadmin();
  bool mayAccess(const Database& db);
  bool hasDatabaseRole(const Database& db, const std::string& role);
  void checkRead(const TableRef& table, Frame& frame);
  void checkReads(const Expr& e, Frame& frame);
  void checkReads(const SelectStmt& s, Frame& frame);
  Datum hasPermsByName(const std::vector<Datum>& args, Frame& frame);

  // expressions and queries
  Datum eval(const Expr& e, Frame& frame, const RowContext* row);
  std::optional<bool> test(const Expr& e, Frame& frame, const RowContext* row);
  Datum function(const Expr& e, Frame& frame, const RowContext* row);
  Datum aggregate(const Expr& e, Frame& frame, const RowContext* row);
  Datum global(Global g, Frame& frame);
  Datum column(const Expr& e, Frame& frame, const RowContext* row);
  Variable& variable(const std::string& name, Frame& frame);
  void assign(Variable& v, const Datum& value);
  int codePage();
  RowSet source(const SelectStmt& s, Frame& frame, std::string& object, std::string& alias);
  RowSet query(const SelectStmt& s, Frame& frame, const RowContext* outer);
  int64_t assignSelect(const SelectStmt& s, Frame& frame);
  std::vector<std::vector<Datum>> selectRows(const SelectStmt& s, Frame& frame, const RowContext* outer,
                                             RowSet& out, bool assigning);

  // statements
  std::optional<int64_t> selectStatement(const SelectS& s, Frame& frame);
  void declare(const DeclareS& s, Frame& frame);
  void setVariable(const SetVariableS& s, Frame& frame);
  void print(const PrintS& s, Frame& frame);
  void raiserror(const RaiserrorS& s, Frame& frame);
  void use(const UseS& s, Frame& frame);
  void waitfor(const WaitforS& s, Frame& frame);
  void declareCursor(const DeclareCursorS& s, Frame& frame);
  void cursorStatement(const CursorS& s, Frame& frame);
  void fetch(const FetchS& s, Frame& frame);
  Cursor& findCursor(const std::string& name, bool global, Frame& frame);
  void execString(const ExecStringS& s, Frame& frame);
  void execProc(const ExecProcS& s, Frame& frame);
  void executesql(const ExecProcS& s, Frame& frame);
  void runDynamic(const std::string& text, Scope& scope, const std::vector<std::string>& parameters, Frame& frame);
  void alterDatabase(const AlterDatabaseS& s, Frame& frame);
  void createDatabase(const CreateDatabaseS& s, Frame& frame);
  void dropDatabase(const DropDatabaseS& s, Frame& frame);
  void createLogin(const CreateLoginS& s, Frame& frame);
  void alterServerRole(const AlterServerRoleS& s, Frame& frame);
  void createUser(const CreateUserS& s, Frame& frame);
  void alterRole(const AlterRoleS& s, Frame& frame);
  std::optional<int64_t> dbcc(const DbccS& s, Frame& frame);
  void backup(const BackupS& s, Frame& frame);
  void changeDatabase(const std::string& name, Frame& frame);

  ServerImpl& server_;
  std::string login_;
  std::string database_;
  int spid_;
  // by lower-case name; GLOBAL cursors belong to the connection and outlive a batch that stops before it
  // deallocates them, as SQL Server's do
  std::map<std::string, Cursor> cursors_;
  int64_t fetchStatus_ = -1;
  int64_t rowCount_ = 0;
  int64_t error_ = 0;
  bool nocount_ = false;
  int codePage_ = 1252;
};

}  // namespace standin
