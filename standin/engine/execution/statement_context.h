#pragma once
// What a statement runs with: the instance, the session's state and the statement's place in its batch. The
// executors of every family take this and see no more of the session.

#include <optional>
#include <string>

#include "engine/catalog/instance.h"
#include "engine/evaluation/evaluator.h"
#include "engine/execution/session_state.h"

namespace standin {

struct StatementContext {
  Instance& instance;
  SessionState& session;
  Frame& frame;

  // Over the batch's variables and the session's values.
  Evaluator evaluator() const;
  Datum eval(const Expr& expr) const { return evaluator().value(expr); }
  // The value as text of at most length characters (0: any); NULL gives the empty text.
  std::string text(const Expr& expr, int length) const;
  Rights rights() const { return Rights(instance, session.login, &session); }
  int codePage() const { return session.codePage; }

  // The variable of that name in the running batch; one not declared stops the batch's scope (137).
  Variable& variable(const std::string& name) const;
  void assign(const std::string& name, const Datum& value) const;

  // An informational message, sent at once with the statement's line.
  void send(Message message) const;
  void checkCancelled() const;  // throws Cancelled
  void wait(double seconds) const;
  // The delay configured for statements of that kind ("backup", "shrink", "alter").
  void delay(const char* kind) const;
  void changeDatabase(const std::string& name) const;
};

}  // namespace standin
