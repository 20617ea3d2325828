#include "session.h"

#include <functional>
#include <thread>

#include "parser.h"
#include "text.h"

namespace standin {

namespace {

// Passes everything on to the client's reply, except while this thread holds the catalog: then it keeps it, in
// order, until the next call made without the lock.
class DeferredReply : public Reply {
 public:
  explicit DeferredReply(Reply& inner) : inner_(inner) {}

  void columns(const std::vector<Column>& c) override {
    pass([this, c] { inner_.columns(c); });
  }
  void row(const std::vector<Value>& v) override {
    pass([this, v] { inner_.row(v); });
  }
  void message(const Message& m) override {
    pass([this, m] { inner_.message(m); });
  }
  void returnStatus(int32_t s) override {
    pass([this, s] { inner_.returnStatus(s); });
  }
  void done(DoneKind k, bool e, std::optional<int64_t> n) override {
    pass([this, k, e, n] { inner_.done(k, e, n); });
  }
  void databaseChanged(const std::string& n, const std::string& o) override {
    pass([this, n, o] { inner_.databaseChanged(n, o); });
  }
  bool cancelled() override { return inner_.cancelled(); }

  void flush() {
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& f : pending) f();
  }

 private:
  void pass(std::function<void()> f) {
    if (CatalogLock::heldByThisThread()) {
      pending_.push_back(std::move(f));
      return;
    }
    flush();
    f();
  }

  Reply& inner_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace

SessionImpl::SessionImpl(ServerImpl& server, std::string login, std::string database, int spid)
    : server_(server), login_(std::move(login)), database_(std::move(database)), spid_(spid) {
  server_.setSessionDatabase(this, database_);
}

SessionImpl::~SessionImpl() { server_.endSession(this); }

void SessionImpl::execute(const std::string& text, Reply& clientReply) {
  DeferredReply reply(clientReply);
  executeBatch(text, reply);
  reply.flush();
}

void SessionImpl::executeBatch(const std::string& text, Reply& reply) {
  Scope scope;
  Frame frame{reply, scope, 0, 1};
  codePage_ = [&] {
    auto guard = server_.lock();
    return server_.catalog().codePage;
  }();
  Batch batch;
  try {
    batch = parseBatch(text, codePage_);
  } catch (const ParseError& e) {
    sendParseError(frame, e);
    reply.done(DoneKind::Done, true, std::nullopt);
    return;
  }
  try {
    runBatch(batch, frame);
  } catch (const BatchAborted&) {
  } catch (const ScopeAborted&) {
  } catch (const Cancelled&) {
  }
}

void SessionImpl::runBatch(const Batch& batch, Frame& frame) {
  if (!checkUses(batch.statements, frame)) {
    frame.reply.done(frame.doneKind(), true, std::nullopt);
    return;
  }
  try {
    for (const auto& s : batch.statements) run(*s, frame);
  } catch (const ReturnSignal&) {
  }
}

// A USE of a database that does not exist fails the whole batch before it runs, as SQL Server's compilation does.
bool SessionImpl::checkUses(const std::vector<StmtPtr>& statements, Frame& frame) {
  for (const auto& s : statements)
    if (!checkUse(*s, frame)) return false;
  return true;
}

bool SessionImpl::checkUse(const Stmt& st, Frame& frame) {
  switch (st.kind) {
    case StmtKind::Use: {
      const auto& use = static_cast<const UseS&>(st);
      bool exists = [&] {
        auto guard = server_.lock();
        return server_.catalog().find(use.database) != nullptr;
      }();
      if (exists) return true;
      frame.line = st.line;
      send(frame, message(messages::databaseMissing, {use.database}));
      return false;
    }
    case StmtKind::Block: return checkUses(static_cast<const BlockS&>(st).body, frame);
    case StmtKind::If: {
      const auto& i = static_cast<const IfS&>(st);
      return checkUse(*i.then, frame) && (!i.otherwise || checkUse(*i.otherwise, frame));
    }
    case StmtKind::While: return checkUse(*static_cast<const WhileS&>(st).body, frame);
    default: return true;
  }
}

void SessionImpl::checkCancelled(Frame& frame) {
  if (frame.reply.cancelled()) throw Cancelled{};
}

void SessionImpl::wait(double seconds, Frame& frame) {
  using namespace std::chrono;
  auto end = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(seconds));
  while (true) {
    checkCancelled(frame);
    auto left = end - steady_clock::now();
    if (left <= steady_clock::duration::zero()) break;
    std::this_thread::sleep_for(std::min<steady_clock::duration>(left, milliseconds(20)));
  }
}

void SessionImpl::applyDelay(const char* kind, Frame& frame) {
  double seconds = server_.delay(kind);
  if (seconds > 0) wait(seconds, frame);
}

void SessionImpl::send(Frame& frame, Message m) {
  m.line = frame.line;
  frame.reply.message(m);
}

void SessionImpl::fail(Frame& frame, const Message& m) {
  send(frame, m);
  throw StatementFailed{m.number};
}

void SessionImpl::abortScope(Frame& frame, const Message& m) {
  send(frame, m);
  frame.reply.done(frame.doneKind(), true, std::nullopt);
  error_ = m.number;
  throw ScopeAborted{m.number};
}

void SessionImpl::abortBatch(Frame& frame, const Message& m) {
  send(frame, m);
  frame.reply.done(frame.doneKind(), true, std::nullopt);
  error_ = m.number;
  throw BatchAborted{};
}

void SessionImpl::run(const Stmt& s, Frame& frame) {
  checkCancelled(frame);
  frame.line = s.line;
  switch (s.kind) {
    case StmtKind::Block:
      for (const auto& inner : static_cast<const BlockS&>(s).body) run(*inner, frame);
      return;
    case StmtKind::If: {
      const auto& i = static_cast<const IfS&>(s);
      std::optional<bool> c;
      try {
        checkReads(*i.condition, frame);
        c = test(*i.condition, frame, nullptr);
      } catch (const StatementFailed&) {
        frame.reply.done(frame.doneKind(), true, std::nullopt);
        return;
      } catch (const ConversionError& e) {
        abortBatch(frame, e.message);
      }
      if (c.value_or(false)) run(*i.then, frame);
      else if (i.otherwise) run(*i.otherwise, frame);
      return;
    }
    case StmtKind::While: {
      const auto& w = static_cast<const WhileS&>(s);
      while (true) {
        checkCancelled(frame);
        frame.line = s.line;
        std::optional<bool> c;
        try {
          checkReads(*w.condition, frame);
          c = test(*w.condition, frame, nullptr);
        } catch (const StatementFailed&) {
          frame.reply.done(frame.doneKind(), true, std::nullopt);
          return;
        } catch (const ConversionError& e) {
          abortBatch(frame, e.message);
        }
        if (!c.value_or(false)) break;
        try {
          run(*w.body, frame);
        } catch (const BreakSignal&) {
          break;
        } catch (const ContinueSignal&) {
        }
      }
      return;
    }
    case StmtKind::Break: throw BreakSignal{};
    case StmtKind::Continue: throw ContinueSignal{};
    case StmtKind::Return: throw ReturnSignal{};
    default: runSimple(s, frame);
  }
}

void SessionImpl::runSimple(const Stmt& s, Frame& frame) {
  try {
    std::optional<int64_t> count = dispatch(s, frame);
    error_ = 0;
    if (s.kind == StmtKind::ExecProc) {
      // A procedure call ends with its own DONEPROC.
      const auto& p = static_cast<const ExecProcS&>(s);
      if (text::equal(p.procedure, "sp_executesql")) return;
    }
    frame.reply.done(frame.doneKind(), false, nocount_ ? std::nullopt : count);
  } catch (const StatementFailed& f) {
    error_ = f.number;
    frame.reply.done(frame.doneKind(), true, std::nullopt);
  } catch (const ProcedureFailed& f) {
    error_ = f.number;
  } catch (const ConversionError& e) {
    abortBatch(frame, e.message);
  } catch (const StateError& e) {
    abortBatch(frame, message(messages::stateNotSaved, {e.what()}));
  }
}

std::optional<int64_t> SessionImpl::dispatch(const Stmt& s, Frame& frame) {
  switch (s.kind) {
    case StmtKind::Select: return selectStatement(static_cast<const SelectS&>(s), frame);
    case StmtKind::Declare: declare(static_cast<const DeclareS&>(s), frame); return std::nullopt;
    case StmtKind::DeclareCursor: declareCursor(static_cast<const DeclareCursorS&>(s), frame); return std::nullopt;
    case StmtKind::SetVariable: setVariable(static_cast<const SetVariableS&>(s), frame); return std::nullopt;
    case StmtKind::SetOption: {
      const auto& o = static_cast<const SetOptionS&>(s);
      for (const auto& name : o.options)
        if (name == "NOCOUNT") nocount_ = o.value == "ON";
      rowCount_ = 0;
      return std::nullopt;
    }
    case StmtKind::Print: print(static_cast<const PrintS&>(s), frame); return std::nullopt;
    case StmtKind::Raiserror: raiserror(static_cast<const RaiserrorS&>(s), frame); return std::nullopt;
    case StmtKind::Use: use(static_cast<const UseS&>(s), frame); return std::nullopt;
    case StmtKind::ExecString: execString(static_cast<const ExecStringS&>(s), frame); return std::nullopt;
    case StmtKind::ExecProc: execProc(static_cast<const ExecProcS&>(s), frame); return std::nullopt;
    case StmtKind::Open:
    case StmtKind::Close:
    case StmtKind::Deallocate: cursorStatement(static_cast<const CursorS&>(s), frame); return std::nullopt;
    case StmtKind::Fetch: fetch(static_cast<const FetchS&>(s), frame); return std::nullopt;
    case StmtKind::Waitfor: waitfor(static_cast<const WaitforS&>(s), frame); return std::nullopt;
    case StmtKind::AlterDatabase: alterDatabase(static_cast<const AlterDatabaseS&>(s), frame); return std::nullopt;
    case StmtKind::CreateDatabase: createDatabase(static_cast<const CreateDatabaseS&>(s), frame); return std::nullopt;
    case StmtKind::DropDatabase: dropDatabase(static_cast<const DropDatabaseS&>(s), frame); return std::nullopt;
    case StmtKind::CreateLogin: createLogin(static_cast<const CreateLoginS&>(s), frame); return std::nullopt;
    case StmtKind::AlterServerRole: alterServerRole(static_cast<const AlterServerRoleS&>(s), frame); return std::nullopt;
    case StmtKind::CreateUser: createUser(static_cast<const CreateUserS&>(s), frame); return std::nullopt;
    case StmtKind::AlterRole: alterRole(static_cast<const AlterRoleS&>(s), frame); return std::nullopt;
    case StmtKind::Dbcc: return dbcc(static_cast<const DbccS&>(s), frame);
    case StmtKind::Backup: backup(static_cast<const BackupS&>(s), frame); return std::nullopt;
    default: return std::nullopt;
  }
}

// ---- simple statements

void SessionImpl::declare(const DeclareS& s, Frame& frame) {
  for (const auto& d : s.vars) {
    Variable v{d.name, d.type, nullOf(d.type)};
    if (d.init) {
      checkReads(*d.init, frame);
      assign(v, eval(*d.init, frame, nullptr));
    }
    frame.scope.vars[text::lower(d.name)] = v;
  }
}

void SessionImpl::setVariable(const SetVariableS& s, Frame& frame) {
  Variable& v = variable(s.name, frame);
  checkReads(*s.value, frame);
  Datum value = eval(*s.value, frame, nullptr);
  if (s.op != "=") {
    Expr op;
    op.kind = ExprKind::Arith;
    op.name = s.op.substr(0, 1);
    auto left = std::make_unique<Expr>();
    left->literal = v.value;
    auto right = std::make_unique<Expr>();
    right->literal = value;
    op.args.push_back(std::move(left));
    op.args.push_back(std::move(right));
    value = eval(op, frame, nullptr);
  }
  assign(v, value);
  rowCount_ = 1;
}

void SessionImpl::print(const PrintS& s, Frame& frame) {
  Datum v = eval(*s.value, frame, nullptr);
  std::string textValue = v.isNull() ? std::string() : convert(v, nvarcharType(4000), codePage_).str();
  send(frame, {0, 1, 0, textValue, 1, ""});
  rowCount_ = 0;
}

namespace {

// RAISERROR's printf-like substitution: %s, %d, %i, %u, %x, %X, %o, %%, with optional flags and width.
std::string formatRaiserror(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); i++) {
    if (format[i] != '%') {
      out.push_back(format[i]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.push_back('%');
      i++;
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && std::string("-+ #0123456789.*lhI").find(format[j]) != std::string::npos) j++;
    if (j >= format.size()) break;
    char conv = format[j];
    if (std::string("sdiuxXo").find(conv) != std::string::npos) {
      out += next < args.size() ? args[next] : std::string("(null)");
      next++;
    }
    i = j;
  }
  return out;
}

}  // namespace

void SessionImpl::raiserror(const RaiserrorS& s, Frame& frame) {
  Datum messageValue = eval(*s.args[0], frame, nullptr);
  Datum severityValue = convert(eval(*s.args[1], frame, nullptr), intType(), codePage_);
  Datum stateValue = convert(eval(*s.args[2], frame, nullptr), intType(), codePage_);
  int severity = severityValue.isNull() ? 16 : static_cast<int>(severityValue.integer());
  int state = stateValue.isNull() ? 1 : static_cast<int>(stateValue.integer());
  if (severity > 18 && std::find(s.with.begin(), s.with.end(), "LOG") == s.with.end())
    fail(frame, message(messages::raiserrorSeverityNeedsLog));
  if (severity > 25) severity = 25;
  if (severity < 0) severity = 0;
  if (state < 0 || state > 255) state = 1;
  std::vector<std::string> args;
  for (size_t i = 3; i < s.args.size(); i++) {
    Datum a = eval(*s.args[i], frame, nullptr);
    args.push_back(a.isNull() ? "(null)" : convert(a, nvarcharType(4000), codePage_).str());
  }
  Message raised{50000, state, severity, "", 1, ""};
  if (messageValue.type.isString()) {
    raised.text = formatRaiserror(messageValue.isNull() ? std::string() : messageValue.str(), args);
  } else {
    // A number names a message of sys.messages, and the user-defined ones are not there.
    raised = message(messages::raiserrorNumberUnknown,
                     {messageValue.isNull() ? 0 : messageValue.integer(), severity, state});
    raised.state = state;
  }
  rowCount_ = 0;
  if (raised.severity >= 20) abortBatch(frame, raised);
  if (raised.severity > 10) fail(frame, raised);
  send(frame, raised);
}

void SessionImpl::changeDatabase(const std::string& name, Frame& frame) {
  std::string old = database_;
  database_ = name;
  server_.setSessionDatabase(this, name);
  frame.reply.databaseChanged(name, old);
}

void SessionImpl::use(const UseS& s, Frame& frame) {
  std::string name;
  {
    auto guard = server_.lock();
    const Database* db = server_.catalog().find(s.database);
    if (!db) fail(frame, message(messages::databaseMissing, {s.database}));
    if (db->offline) fail(frame, message(messages::databaseOffline, {db->name}));
    if (!mayAccess(*db)) fail(frame, message(messages::databaseNoAccess, {login_, db->name}));
    name = db->name;
  }
  changeDatabase(name, frame);
  send(frame, message(messages::databaseChanged, {name}));
  rowCount_ = 0;
}

void SessionImpl::waitfor(const WaitforS& s, Frame& frame) {
  Datum d = eval(*s.delay, frame, nullptr);
  std::string value = d.isNull() ? std::string() : convert(d, nvarcharType(100), codePage_).str();
  int h = 0, m = 0, sec = 0, ms = 0;
  char extra = 0;
  int n = std::sscanf(value.c_str(), "%d:%d:%d.%d%c", &h, &m, &sec, &ms, &extra);
  if (n < 2 || n > 4 || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59 || ms < 0)
    fail(frame, message(messages::waitforTimeSyntax, {value}));
  wait(h * 3600 + m * 60 + sec + ms / 1000.0, frame);
  rowCount_ = 0;
}

}  // namespace standin
