#pragma once
// Dynamic SQL: EXEC (string) and EXEC sp_executesql. A dynamic batch is parsed when it runs and runs as a scope
// of its own: its variables, its USE and its SET NOCOUNT end with it.

#include <optional>

#include "engine/execution/statement_context.h"

namespace standin {

// Runs a parsed batch as a scope: what the session's batch runner does for the outer batch too.
class ScopeRunner {
 public:
  // The number of the error that stopped the scope, or nothing when it ran to its end. An error that stops the
  // whole batch, and a cancel, go on as exceptions.
  virtual std::optional<int> runScope(const Batch& batch, Frame& frame) = 0;

 protected:
  ~ScopeRunner() = default;
};

void execString(const ExecStringS& statement, const StatementContext& context, ScopeRunner& runner);
// sp_executesql, which ends with a DONEPROC of its own; any other procedure does not exist here (2812).
void execProc(const ExecProcS& statement, const StatementContext& context, ScopeRunner& runner);

}  // namespace standin
