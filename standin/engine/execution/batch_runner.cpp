#include "engine/execution/batch_runner.h"

#include "engine/core/messages.h"
#include "engine/core/text.h"
#include "engine/execution/availability_statements.h"
#include "engine/execution/backup.h"
#include "engine/execution/cursor_statements.h"
#include "engine/execution/database_statements.h"
#include "engine/execution/dbcc.h"
#include "engine/execution/principal_statements.h"
#include "engine/execution/restore.h"
#include "engine/execution/server_permissions.h"
#include "engine/execution/simple_statements.h"

namespace standin {

namespace {

SqlError batchError(const Message& m) { return {{m}, m.number, Reach::Batch}; }

}  // namespace

std::optional<int> BatchRunner::runScope(const Batch& batch, Frame& frame) {
  if (std::optional<Message> refused = compileUses(batch.statements, frame)) {
    frame.reply.done(frame.doneKind(), true, std::nullopt);
    session_.values.error = refused->number;
    return refused->number;
  }
  try {
    for (const auto& s : batch.statements)
      if (run(*s, frame) == Flow::Return) break;
  } catch (const ScopeStopped& stopped) {
    if (stopped.reach == Reach::Batch) throw;
    return stopped.number;
  }
  return std::nullopt;
}

BatchRunner::Flow BatchRunner::run(const Stmt& statement, Frame& frame) {
  if (frame.reply.cancelled()) throw Cancelled{};
  frame.line = statement.line;
  switch (statement.kind) {
    case StmtKind::Block:
      for (const auto& inner : static_cast<const BlockS&>(statement).body)
        if (Flow flow = run(*inner, frame); flow != Flow::Next) return flow;
      return Flow::Next;
    case StmtKind::If: {
      const auto& i = static_cast<const IfS&>(statement);
      std::optional<bool> holds = condition(*i.condition, frame);
      if (!holds) return Flow::Next;
      if (*holds) return run(*i.then, frame);
      return i.otherwise ? run(*i.otherwise, frame) : Flow::Next;
    }
    case StmtKind::While: return runWhile(static_cast<const WhileS&>(statement), frame);
    case StmtKind::Break: return Flow::Break;
    case StmtKind::Continue: return Flow::Continue;
    case StmtKind::Return: return Flow::Return;
    default:
      runSimple(statement, frame);
      return Flow::Next;
  }
}

BatchRunner::Flow BatchRunner::runWhile(const WhileS& loop, Frame& frame) {
  while (true) {
    if (frame.reply.cancelled()) throw Cancelled{};
    frame.line = loop.line;
    if (!condition(*loop.condition, frame).value_or(false)) return Flow::Next;
    Flow flow = run(*loop.body, frame);
    if (flow == Flow::Break) return Flow::Next;
    if (flow == Flow::Return) return Flow::Return;
  }
}

std::optional<bool> BatchRunner::condition(const Expr& expr, Frame& frame) {
  try {
    Evaluator evaluator = StatementContext{instance_, session_, frame}.evaluator();
    evaluator.checkReads(expr);
    return evaluator.test(expr).value_or(false);
  } catch (const SqlError& error) {
    report(error, frame, frame.doneKind());
  } catch (const ConversionError& error) {
    report(batchError(error.message), frame, frame.doneKind());
  }
  return std::nullopt;
}

void BatchRunner::runSimple(const Stmt& statement, Frame& frame) {
  // sp_executesql ends with a DONEPROC of its own, also when it fails.
  const bool procedure = statement.kind == StmtKind::ExecProc &&
                         text::equal(static_cast<const ExecProcS&>(statement).procedure, "sp_executesql");
  const DoneKind done = procedure ? DoneKind::DoneProc : frame.doneKind();
  try {
    std::optional<int64_t> count = dispatch(statement, frame);
    session_.values.error = 0;
    if (!procedure) frame.reply.done(done, false, session_.nocount ? std::nullopt : count);
  } catch (const SqlError& error) {
    report(error, frame, done);
  } catch (const ConversionError& error) {
    report(batchError(error.message), frame, done);
  } catch (const StateError& error) {
    report(batchError(message(messages::StateNotSaved, {error.what()})), frame, done);
  }
}

void BatchRunner::report(const SqlError& error, Frame& frame, DoneKind done) {
  for (Message m : error.messages) {
    m.line = frame.line;
    frame.reply.message(m);
  }
  // An error that stops more than its statement closes it with the DONE of the running batch.
  frame.reply.done(error.reach == Reach::Statement ? done : frame.doneKind(), true, std::nullopt);
  session_.values.error = error.number;
  if (error.reach != Reach::Statement) throw ScopeStopped{error.reach, error.number};
}

std::optional<int64_t> BatchRunner::dispatch(const Stmt& statement, Frame& frame) {
  const StatementContext c{instance_, session_, frame};
  switch (statement.kind) {
    case StmtKind::Select: return selectStatement(static_cast<const SelectS&>(statement), c);
    case StmtKind::Declare: declare(static_cast<const DeclareS&>(statement), c); break;
    case StmtKind::SetVariable: setVariable(static_cast<const SetVariableS&>(statement), c); break;
    case StmtKind::SetOption: setOption(static_cast<const SetOptionS&>(statement), c); break;
    case StmtKind::Print: print(static_cast<const PrintS&>(statement), c); break;
    case StmtKind::Raiserror: raiserror(static_cast<const RaiserrorS&>(statement), c); break;
    case StmtKind::Use: use(static_cast<const UseS&>(statement), c); break;
    case StmtKind::Waitfor: waitfor(static_cast<const WaitforS&>(statement), c); break;
    case StmtKind::DeclareCursor: declareCursor(static_cast<const DeclareCursorS&>(statement), c); break;
    case StmtKind::Open:
    case StmtKind::Close:
    case StmtKind::Deallocate: cursorStatement(static_cast<const CursorS&>(statement), c); break;
    case StmtKind::Fetch: fetch(static_cast<const FetchS&>(statement), c); break;
    case StmtKind::ExecString: execString(static_cast<const ExecStringS&>(statement), c, *this); break;
    case StmtKind::ExecProc: execProc(static_cast<const ExecProcS&>(statement), c, *this); break;
    case StmtKind::CreateDatabase: createDatabase(static_cast<const CreateDatabaseS&>(statement), c); break;
    case StmtKind::AlterDatabase: alterDatabase(static_cast<const AlterDatabaseS&>(statement), c); break;
    case StmtKind::CreateAvailabilityGroup:
      createAvailabilityGroup(static_cast<const CreateAvailabilityGroupS&>(statement), c);
      break;
    case StmtKind::AlterAvailabilityGroup:
      joinAvailabilityGroup(static_cast<const AlterAvailabilityGroupS&>(statement), c);
      break;
    case StmtKind::DropDatabase: dropDatabase(static_cast<const DropDatabaseS&>(statement), c); break;
    case StmtKind::Dbcc: return dbcc(static_cast<const DbccS&>(statement), c);
    case StmtKind::Backup: backup(static_cast<const BackupS&>(statement), c); break;
    case StmtKind::Restore: return restore(static_cast<const RestoreS&>(statement), c);
    case StmtKind::CreateLogin: createLogin(static_cast<const CreateLoginS&>(statement), c); break;
    case StmtKind::AlterLogin: alterLogin(static_cast<const AlterLoginS&>(statement), c); break;
    case StmtKind::DropLogin: dropLogin(static_cast<const DropLoginS&>(statement), c); break;
    case StmtKind::AlterServerRole: alterServerRole(static_cast<const AlterServerRoleS&>(statement), c); break;
    case StmtKind::CreateUser: createUser(static_cast<const CreateUserS&>(statement), c); break;
    case StmtKind::AlterRole: alterRole(static_cast<const AlterRoleS&>(statement), c); break;
    case StmtKind::GrantServerPermission:
      grantServerPermission(static_cast<const GrantServerPermissionS&>(statement), c);
      break;
    case StmtKind::If:
    case StmtKind::While:
    case StmtKind::Block:
    case StmtKind::Break:
    case StmtKind::Continue:
    case StmtKind::Return: break;  // run() takes these
  }
  return std::nullopt;
}

std::optional<Message> BatchRunner::compileUses(const std::vector<StmtPtr>& statements, Frame& frame) {
  for (const auto& s : statements)
    if (auto refused = compileUse(*s, frame)) return refused;
  return std::nullopt;
}

// The rights of the login are the running USE's to judge (916), as they are for every other statement.
std::optional<Message> BatchRunner::compileUse(const Stmt& statement, Frame& frame) {
  switch (statement.kind) {
    case StmtKind::Use: {
      const auto& use = static_cast<const UseS&>(statement);
      const StatementContext c{instance_, session_, frame};
      std::optional<Message> refused = [&]() -> std::optional<Message> {
        auto guard = instance_.lock();
        const Database* db = instance_.catalog().find(use.database);
        if (!db) return message(messages::DatabaseMissing, {use.database});
        return c.rights().openRefusal(*db);
      }();
      if (!refused) return std::nullopt;
      frame.line = statement.line;
      c.send(*refused);
      return refused;
    }
    case StmtKind::Block: return compileUses(static_cast<const BlockS&>(statement).body, frame);
    case StmtKind::If: {
      const auto& i = static_cast<const IfS&>(statement);
      if (auto refused = compileUse(*i.then, frame)) return refused;
      return i.otherwise ? compileUse(*i.otherwise, frame) : std::nullopt;
    }
    case StmtKind::While: return compileUse(*static_cast<const WhileS&>(statement).body, frame);
    default: return std::nullopt;
  }
}

}  // namespace standin
