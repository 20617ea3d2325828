#include "engine/execution/statement_context.h"

#include <chrono>
#include <thread>

#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

Evaluator StatementContext::evaluator() const {
  Reply& reply = frame.reply;
  return Evaluator(EvalContext{instance, session.login, session.database, session.codePage, frame.scope.vars,
                               session.values, frame.depth, [&reply] { return reply.cancelled(); }, &session});
}

std::string StatementContext::text(const Expr& expr, int length) const {
  Datum d = eval(expr);
  return d.isNull() ? std::string() : convert(d, nvarcharType(length), session.codePage).str();
}

Variable& StatementContext::variable(const std::string& name) const {
  auto it = frame.scope.vars.find(text::lower(name));
  if (it == frame.scope.vars.end()) raise(message(messages::UndeclaredVariable, {name}), Reach::Scope);
  return it->second;
}

void StatementContext::assign(const std::string& name, const Datum& value) const {
  standin::assign(variable(name), value, session.codePage);
}

void StatementContext::send(Message message) const {
  message.line = frame.line;
  frame.reply.message(message);
}

void StatementContext::checkCancelled() const {
  if (frame.reply.cancelled()) throw Cancelled{};
}

void StatementContext::wait(double seconds) const {
  using namespace std::chrono;
  auto end = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(seconds));
  while (true) {
    checkCancelled();
    auto left = end - steady_clock::now();
    if (left <= steady_clock::duration::zero()) break;
    std::this_thread::sleep_for(std::min<steady_clock::duration>(left, milliseconds(20)));
  }
}

void StatementContext::delay(const char* kind) const {
  double seconds = instance.delay(kind);
  if (seconds > 0) wait(seconds);
}

void StatementContext::changeDatabase(const std::string& name) const {
  std::string old = session.database;
  session.database = name;
  instance.setSessionDatabase(&session, name);
  frame.reply.databaseChanged(name, old);
}

}  // namespace standin
