#pragma once
// Runs the statements of a batch in order: IF, WHILE and BEGIN…END itself, every other statement by the executor
// of its family. It sends each statement's DONE, and reports an error as far as its reach goes: the statement, the
// scope or the whole batch.

#include <optional>

#include "engine/catalog/instance.h"
#include "engine/core/sql_error.h"
#include "engine/execution/dynamic_sql.h"
#include "engine/execution/session_state.h"

namespace standin {

class BatchRunner : public ScopeRunner {
 public:
  BatchRunner(Instance& instance, SessionState& session) : instance_(instance), session_(session) {}

  std::optional<int> runScope(const Batch& batch, Frame& frame) override;

 private:
  // What the statement leaves the batch to do next.
  enum class Flow { Next, Break, Continue, Return };

  Flow run(const Stmt& statement, Frame& frame);
  Flow runWhile(const WhileS& loop, Frame& frame);
  // A condition of IF or WHILE, unknown counting as false; nothing when it failed (the error is reported, and
  // neither branch runs).
  std::optional<bool> condition(const Expr& expr, Frame& frame);
  void runSimple(const Stmt& statement, Frame& frame);
  std::optional<int64_t> dispatch(const Stmt& statement, Frame& frame);
  // SQL Server runs USE when it compiles a batch as well as when it runs it: a USE of a database that does not
  // exist or cannot be opened fails the whole batch, or dynamic batch, before any of its statements runs. The
  // error that stops it, sent; nothing when every USE may run.
  std::optional<Message> compileUses(const std::vector<StmtPtr>& statements, Frame& frame);
  std::optional<Message> compileUse(const Stmt& statement, Frame& frame);
  // Sends the error's messages and the DONE that closes its statement. An error that reaches further than its
  // statement goes on as ScopeStopped.
  void report(const SqlError& error, Frame& frame, DoneKind done);

  Instance& instance_;
  SessionState& session_;
};

// A scope, or the whole batch, stopped by an error that has been reported.
struct ScopeStopped {
  Reach reach;
  int number;
};

}  // namespace standin
